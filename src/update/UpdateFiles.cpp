#include "update/UpdateFiles.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace brix {
namespace fs = std::filesystem;

void CopyFileReplacing(const std::string& source, const std::string& destination) {
  fs::path dst(destination);
  if (dst.has_parent_path()) fs::create_directories(dst.parent_path());
  const std::string tmp = destination + ".copying";
  std::error_code ec;
  fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot copy '" + source + "' to '" + destination + "': " + ec.message());
  }
  MoveFileReplacing(tmp, destination);
}

void MoveFileReplacing(const std::string& from, const std::string& to) {
  fs::path dst(to);
  if (dst.has_parent_path()) fs::create_directories(dst.parent_path());
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(from, ignored);
    throw std::runtime_error("cannot move '" + from + "' to '" + to + "': " + ec.message());
  }
}

}  // namespace brix
