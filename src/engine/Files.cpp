#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace engine {
namespace fs = std::filesystem;

// Reads errno, so it must run before any call that could overwrite it. That is why callers build
// this text before they close the descriptor.
static std::string Why(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

namespace {
std::atomic<int64_t> faultAt{0};
std::atomic<bool> faultStops{false};
std::atomic<int64_t> opCount{0};
std::atomic<bool> tracing{false};
std::mutex traceMutex;
std::vector<std::pair<FileOp, std::string>> trace;

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::Write:
      return "write";
    case FileOp::Sync:
      return "flush";
    case FileOp::Rename:
      return "rename";
    case FileOp::Remove:
      return "remove";
  }
  return "?";
}
}  // namespace

void FileFaults::FailAt(int64_t n, bool stopThere) {
  faultStops = stopThere;
  faultAt = n;
  opCount = 0;
  std::lock_guard lock(traceMutex);
  trace.clear();
}
void FileFaults::Trace(bool on) { tracing = on; }
std::vector<std::pair<FileOp, std::string>> FileFaults::Traced() {
  std::lock_guard lock(traceMutex);
  return trace;
}
void FileFaults::Clear() { FailAt(0, false); }
int64_t FileFaults::Count() { return opCount.load(); }
void FileFaults::Check(FileOp op, const std::string& path) {
  const int64_t n = ++opCount;
  if (tracing.load(std::memory_order_relaxed)) {
    std::lock_guard lock(traceMutex);
    trace.emplace_back(op, path);
  }
  const int64_t at = faultAt.load(std::memory_order_relaxed);
  if (at == 0 || n < at || (n > at && !faultStops)) return;
  throw IoError(std::string("cannot ") + OpName(op) + " '" + path + "': injected fault " + std::to_string(n));
}

std::string ReadFileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(Why("cannot open", path));
  struct stat st {};
  // A folder can be opened for reading, so it is turned away here. fstat succeeded in that case
  // and left no reason, hence the errno set by hand for the message.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    const std::string why = Why("cannot read", path);
    ::close(fd);
    throw IoError(why);
  }
  // A regular file is read up to the size it had when opened; anything else (a pipe, a file
  // that reports no size) to its end.
  const bool sized = S_ISREG(st.st_mode) && st.st_size > 0;
  std::string out(sized ? static_cast<size_t>(st.st_size) : 4096, '\0');
  size_t done = 0;
  // A sized file that grows meanwhile is cut at its first size; one that shrinks ends at the zero
  // read below, and the final resize drops the unused tail.
  while (!sized || done < out.size()) {
    // Without more room the next read would ask for zero bytes, get zero and look like the end of
    // the file.
    if (done == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    // A signal interrupted the read before any data came; nothing is lost, so try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = Why("cannot read", path);
      ::close(fd);
      throw IoError(why);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

std::string ReadFileText(const std::string& path, uint64_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IoError(Why("cannot open", path));
  // Starts at 64 KiB or less and doubles up to the limit, so a large limit costs no memory for a
  // small file. A limit of 100000 gives buffers of 65536 and then 100000 bytes.
  std::string out(static_cast<size_t>(std::min<uint64_t>(maxBytes, 1u << 16)), '\0');
  size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() >= maxBytes) {
        // The buffer is full at the limit; looking one byte ahead tells a file of exactly
        // maxBytes, which is accepted, from a longer one.
        if (in.peek() != std::char_traits<char>::eof())
          throw IoError("'" + path + "' is longer than " + std::to_string(maxBytes) + " bytes");
        break;
      }
      out.resize(static_cast<size_t>(std::min<uint64_t>(maxBytes, out.size() * 2)));
    }
    in.read(out.data() + got, static_cast<std::streamsize>(out.size() - got));
    // The last, short read marks the stream as failed but still delivers bytes, so they are
    // counted before the stream is tested.
    got += static_cast<size_t>(in.gcount());
    if (!in) break;
  }
  out.resize(got);
  return out;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::string s = ReadFileText(path);
  return {s.begin(), s.end()};
}

static std::string FolderOf(const std::string& path) {
  fs::path p(path);
  // A bare file name has no parent part; "." gives SyncFolder a folder it can open.
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

void SyncFile(const std::string& path) {
  FileFaults::Check(FileOp::Sync, path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(Why("cannot open", path));
  if (::fsync(fd) != 0) {
    std::string why = Why("cannot flush", path);
    ::close(fd);
    throw IoError(why);
  }
  ::close(fd);
}

void SyncFolder(const std::string& path) {
  FileFaults::Check(FileOp::Sync, path);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw IoError(Why("cannot open", path));
  // Some file systems refuse to flush a folder; the rename itself has happened then.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    std::string why = Why("cannot flush", path);
    ::close(fd);
    throw IoError(why);
  }
  ::close(fd);
}

// Starts writing a file's bytes to the disk without waiting for them, so that its later flush
// finds little left to do. Only a hint: nothing is promised, no error.
static void StartWriteBack([[maybe_unused]] const std::string& path) {
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
#endif
}

void SyncFiles(const std::vector<std::string>& paths) {
  for (const auto& path : paths) FileFaults::Check(FileOp::Sync, path);
  // Starts the write-back of each; the flushes below then mostly find their pages on the way.
  // A file that cannot be opened is reported by its flush.
  for (const auto& path : paths) StartWriteBack(path);
  for (const auto& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError(Why("cannot open", path));
    if (::fdatasync(fd) != 0) {
      std::string why = Why("cannot flush", path);
      ::close(fd);
      throw IoError(why);
    }
    ::close(fd);
  }
}

void RenameFile(const std::string& from, const std::string& to) {
  FileFaults::Check(FileOp::Rename, to);
  if (::rename(from.c_str(), to.c_str()) != 0) throw IoError(Why("cannot rename '" + from + "' into", to));
}

void RenameDurable(const std::string& from, const std::string& to) {
  RenameFile(from, to);
  SyncFolder(FolderOf(to));
}

void RemoveFile(const std::string& path) {
  FileFaults::Check(FileOp::Remove, path);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError(Why("cannot remove", path));
}

// Removes a temporary file after a failure; a removal that fails too leaves it for the next
// start's clean-up.
static void Discard(const std::string& tmp) {
  // Swallowing this error lets the caller report the first failure. Under a fault plan that stops
  // there, this removal fails as well and the temporary file stays, as after a real stop.
  try {
    RemoveFile(tmp);
  } catch (const IoError&) {
  }
}

// A new file beside `path` with the bytes, renamed over it; with `durable` the file is flushed
// before the rename and its folder after it.
static void WriteAndRename(const std::string& path, std::string_view bytes, bool durable) {
  static std::atomic<unsigned> counter{0};
  fs::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
  }
  std::string tmp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
  FileFaults::Check(FileOp::Write, tmp);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw IoError(Why("cannot create", tmp));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = Why("cannot write", tmp);
      ::close(fd);
      Discard(tmp);
      throw IoError(why);
    }
    done += static_cast<size_t>(n);
  }
  try {
    if (durable) {
      FileFaults::Check(FileOp::Sync, tmp);
      if (::fsync(fd) != 0) throw IoError(Why("cannot flush", tmp));
    }
  } catch (const IoError&) {
    ::close(fd);
    Discard(tmp);
    throw;
  }
  if (::close(fd) != 0) {
    std::string why = Why(durable ? "cannot flush" : "cannot write", tmp);
    Discard(tmp);
    throw IoError(why);
  }
  try {
    if (durable)
      RenameDurable(tmp, path);
    else
      RenameFile(tmp, path);
  } catch (const IoError&) {
    Discard(tmp);  // gone already when only the folder flush failed
    throw;
  }
}

void WriteFileAtomic(const std::string& path, std::string_view bytes) { WriteAndRename(path, bytes, true); }

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  WriteAndRename(path, bytes, false);
}

// The error code overload makes a missing or unreachable path return false instead of throwing;
// folders are false too.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsSafeFileName(std::string_view name) {
  return IsSafeRelativePath(name) && name.find('/') == std::string_view::npos;
}

bool IsSafeRelativePath(std::string_view p) {
  // The length 3 is given because the set includes a NUL, which would otherwise end the literal
  // after two characters.
  if (p.empty() || p.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = p.find('/', start);
    std::string_view part =
        p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // An empty part covers a leading, trailing or doubled slash: "/a", "a/" and "a//b" all fail,
    // while "a/b" passes.
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace engine
