#pragma once
// Small file helpers. Errors throw engine::IoError naming the path.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct IoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadFileText(const std::string& path);
// At most `maxBytes` of the file; a longer file throws IoError without being read whole.
std::string ReadFileText(const std::string& path, uint64_t maxBytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Writes to a temporary file in the same folder, flushes it and renames it over `path`, then
// flushes the folder, so a crash or power cut leaves either the old or the new content, never a
// half-written file. Creates parents.
void WriteFileAtomic(const std::string& path, std::string_view bytes);
// The same without the flushes: a stopped process leaves the old or the new content, but after a
// power cut the file may hold either, or be empty or gone. For notes that are checked when read.
void WriteFileReplacing(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// Flushes a file's bytes to the disk.
void SyncFile(const std::string& path);
// Flushes a folder's entries (names created, renamed or removed in it) to the disk.
void SyncFolder(const std::string& path);
// Flushes several files' bytes to the disk together: the write-back of every one is started
// before the first is waited for, so the disk takes them as one batch instead of one by one.
void SyncFiles(const std::vector<std::string>& paths);
// Renames `from` over `to` and flushes the folder of `to`, so the new name survives a power cut.
// The caller flushes `from` first.
void RenameDurable(const std::string& from, const std::string& to);
// The same without flushing the folder: for a batch of renames whose folders are flushed once
// afterwards.
void RenameFile(const std::string& from, const std::string& to);
// Removes a file when it exists (not an error when it does not).
void RemoveFile(const std::string& path);

// A path that names something below the folder it is joined to, on every platform: relative,
// "/"-separated, no empty, "." or ".." part, no backslash, colon or NUL. The one rule for every
// path that comes from content, scripts or a server.
bool IsSafeRelativePath(std::string_view path);
// One part of such a path: a plain file or folder name.
bool IsSafeFileName(std::string_view name);

// Every write, flush, rename and removal of the file helpers above (and of downloads to a file)
// passes through this count, so a test can make the Nth operation fail, or make it and every
// later one fail as if the process had stopped there: nothing more reaches the disk.
enum class FileOp { Write, Sync, Rename, Remove };
struct FileFaults {
  // 0: off. Otherwise the operation with this 1-based number fails.
  static void FailAt(int64_t n, bool stopThere);
  static void Clear();
  // Operations counted since the last FailAt / Clear.
  static int64_t Count();
  // Called before each operation; throws IoError naming `path` when the plan says so.
  static void Check(FileOp op, const std::string& path);
  // The operations since the last FailAt / Clear, in their order, while `on` (off by default).
  static void Trace(bool on);
  static std::vector<std::pair<FileOp, std::string>> Traced();
};

}  // namespace engine
