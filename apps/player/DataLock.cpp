#include "DataLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace player {

namespace {
// The process id the holder wrote into the lock file, as text ("" when it wrote none yet).
std::string HolderOf(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  std::string pid(buf, n > 0 ? static_cast<size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid.find_first_not_of("0123456789") == std::string::npos ? pid : std::string();
}
}  // namespace

std::string DataLock::FileIn(const std::string& dataFolder) { return dataFolder + "/player.lock"; }

DataLock::~DataLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool DataLock::Acquire(const std::string& dataFolder, bool wait, std::string& holder, std::string& why,
                       const std::function<void(const std::string&)>& waiting) {
  const std::string path = FileIn(dataFolder);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  int rc;
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0 && errno == EWOULDBLOCK) {
    holder = HolderOf(fd);
    if (!wait) {
      ::close(fd);
      return false;
    }
    if (waiting) waiting(holder);
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (rc != 0) {
    why = "cannot lock '" + path + "': " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Ours now: say who holds it, for a second player to name.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds without the note; a second player then names no process.
  }
  fd_ = fd;
  holder.clear();
  return true;
}

}  // namespace player
