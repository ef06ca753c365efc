/*
 * Implements a binary file stream over C stdio and a masking stream on top of it. The constructor
 * turns mode and access into an fopen string and throws when no handle results, so the other
 * methods can rely on file_. Reads and writes first check the requested range against the caller's
 * array, then move bytes at the handle's current position. The masking stream reuses those calls
 * and combines each byte with the same constant, so the mask does not depend on the position and
 * seeking needs no extra state.
 */
#include "resources/BundleStream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/Files.h"

namespace brix {

namespace {
// "w" empties the file, so OpenOrCreate uses it only when nothing exists; an existing file falls
// through to "r+b", which keeps its content. Write access alone also gets "r+b" there for that
// reason.
const char* ModeString(FileMode mode, FileAccess access, bool exists) {
  const bool read = access != FileAccess::Write, write = access != FileAccess::Read;
  switch (mode) {
    case FileMode::Append:
      return read ? "a+b" : "ab";
    case FileMode::Create:
    case FileMode::Truncate:
    case FileMode::CreateNew:
      return read ? "w+b" : "wb";
    case FileMode::OpenOrCreate:
      if (!exists) return read ? "w+b" : "wb";
      [[fallthrough]];
    case FileMode::Open:
      return write ? "r+b" : "rb";
  }
  return "rb";
}
}  // namespace

FileStream::FileStream(const std::string& path, FileMode mode, FileAccess access, FileShare, int, bool)
    : path_(path) {
  // Checked before fopen, because the "w" strings would empty an existing file under CreateNew and
  // create a missing one under Truncate.
  const bool exists = std::filesystem::exists(path);
  if (mode == FileMode::CreateNew && exists) throw engine::IoError("file '" + path + "' already exists");
  if ((mode == FileMode::Open || mode == FileMode::Truncate) && !exists)
    throw engine::IoError("file '" + path + "' does not exist");
  file_ = std::fopen(path.c_str(), ModeString(mode, access, exists));
  if (!file_) throw engine::IoError("file '" + path + "' cannot be opened: " + std::strerror(errno));
}

FileStream::FileStream(const std::string& path, FileMode mode)
    : FileStream(path, mode, mode == FileMode::Append ? FileAccess::Write : FileAccess::ReadWrite,
                 FileShare::Read, 4096, false) {}

FileStream::~FileStream() {
  if (file_) std::fclose(file_);
}

void FileStream::CheckRange(size_t size, int offset, int count) {
  // The sign tests come first, since a negative int cast to size_t becomes huge. With size 10 and
  // offset 6, count 4 passes and count 5 throws.
  if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > size)
    throw std::out_of_range("offset and count leave the array");
}

int FileStream::Read(std::vector<uint8_t>& array, int offset, int count) {
  CheckRange(array.size(), offset, count);
  // A short read is an error only when ferror says so; otherwise it is the end of the file.
  size_t n = count ? std::fread(array.data() + offset, 1, static_cast<size_t>(count), file_) : 0;
  if (n < static_cast<size_t>(count) && std::ferror(file_))
    throw engine::IoError("file '" + path_ + "' cannot be read");
  return static_cast<int>(n);
}

void FileStream::Write(const std::vector<uint8_t>& array, int offset, int count) {
  CheckRange(array.size(), offset, count);
  if (count &&
      std::fwrite(array.data() + offset, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count))
    throw engine::IoError("file '" + path_ + "' cannot be written");
}

int64_t FileStream::Position() { return std::ftell(file_); }
void FileStream::Seek(int64_t position) { std::fseek(file_, static_cast<long>(position), SEEK_SET); }
void FileStream::Flush() { std::fflush(file_); }
int64_t FileStream::Length() {
  // The position is remembered and restored, so asking for the length does not disturb the next
  // read or write.
  long at = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  long end = std::ftell(file_);
  std::fseek(file_, at, SEEK_SET);
  return end;
}

int BundleStream::Read(std::vector<uint8_t>& array, int offset, int count) {
  int n = FileStream::Read(array, offset, count);
  // Only the n bytes really read are unmasked; the rest of the array keeps its content.
  for (int i = offset; i < offset + n; ++i) array[static_cast<size_t>(i)] ^= KEY;
  return n;
}

void BundleStream::Write(const std::vector<uint8_t>& array, int offset, int count) {
  CheckRange(array.size(), offset, count);
  // The mask goes onto a copy, so the caller's array stays plain. The range check must come first,
  // as these iterators rely on it.
  std::vector<uint8_t> masked(array.begin() + offset, array.begin() + offset + count);
  for (auto& b : masked) b ^= KEY;
  FileStream::Write(masked, 0, count);
}

}  // namespace brix
