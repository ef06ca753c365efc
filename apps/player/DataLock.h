#pragma once
// One player per data folder: two players on one folder would append to each other's downloads
// and overwrite each other's saves. The lock is an flock on a file in the folder, held for the
// life of the process and let go by the system when the process ends, however it ends.
#include <functional>
#include <string>

namespace player {

class DataLock {
 public:
  // The lock file inside a data folder.
  static std::string FileIn(const std::string& dataFolder);

  DataLock() = default;
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;
  ~DataLock();

  // Takes the lock on `dataFolder` (which must exist). When another process holds it: waits for
  // it when `wait`, else returns false with `holder` saying which process holds it. Also false,
  // with `why`, when the lock file cannot be opened. `waiting` runs once before a wait begins.
  bool Acquire(const std::string& dataFolder, bool wait, std::string& holder, std::string& why,
               const std::function<void(const std::string& holder)>& waiting = nullptr);

 private:
  int fd_ = -1;
};

}  // namespace player
