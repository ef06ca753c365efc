#pragma once
// A file stream for files kept in masked form: every byte on disk is the plain byte combined by
// exclusive-or with KEY, from the first byte on. Reading unmasks, writing masks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/BundleStreamSettings.h"

namespace brix {

enum class FileMode { CreateNew = 1, Create = 2, Open = 3, OpenOrCreate = 4, Truncate = 5, Append = 6 };
enum class FileAccess { Read = 1, Write = 2, ReadWrite = 3 };
enum class FileShare { None = 0, Read = 1, Write = 2, ReadWrite = 3 };

// The file stream the masked stream is built on; open failures throw engine::IoError.
class FileStream {
 public:
  FileStream(const std::string& path, FileMode mode, FileAccess access, FileShare share, int bufferSize,
             bool useAsync);
  FileStream(const std::string& path, FileMode mode);
  virtual ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Reads at most `count` bytes into array[offset...]; returns how many (0 at the end).
  virtual int Read(std::vector<uint8_t>& array, int offset, int count);
  virtual void Write(const std::vector<uint8_t>& array, int offset, int count);
  int64_t Length();
  int64_t Position();
  void Seek(int64_t position);
  void Flush();

 protected:
  static void CheckRange(size_t size, int offset, int count);
  std::FILE* file_ = nullptr;
  std::string path_;
};

class BundleStream final : public FileStream {
 public:
  static constexpr uint8_t KEY = BRIX_BUNDLE_STREAM_KEY;

  BundleStream(const std::string& path, FileMode mode, FileAccess access, FileShare share, int bufferSize,
               bool useAsync)
      : FileStream(path, mode, access, share, bufferSize, useAsync) {}
  BundleStream(const std::string& path, FileMode mode) : FileStream(path, mode) {}

  int Read(std::vector<uint8_t>& array, int offset, int count) override;
  void Write(const std::vector<uint8_t>& array, int offset, int count) override;
};

}  // namespace brix
