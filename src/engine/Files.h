#pragma once
// Small file helpers. Errors throw engine::IoError naming the path.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct IoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadFileText(const std::string& path);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Writes to a temporary file in the same folder, flushes it and renames it over `path`, so a
// crash leaves either the old or the new content, never a half-written file. Creates parents.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

}  // namespace engine
