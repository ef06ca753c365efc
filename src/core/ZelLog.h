#pragma once
// Copies every message of the engine's log into one text file per start of the app,
// <writable data>/Logs/log_<year>_<month>_<day>_<hour>_<minute>_<second>.txt (no leading zeros).
//
// Entry layout (UTF-8, no byte-order mark):
//   information, warning:          <time>\t<message>\n
//   error, assertion, exception:   <117 dashes>\n<time>\t<message>\n<stack trace>\n<117 dashes>
// (the entry after an error block begins right after its dashes). <time> is the local date-time
// "YYYY-MM-DD HH:MM:SS.mmm".
//
// Logging threads only format their entry and append it to a buffer under one short lock; a
// writer thread moves what piled up to the file in one write per batch (64 KiB, or 20 ms after
// the batch's first entry, or at once when someone flushes), outside that lock. Close() (also
// run when the behaviour is destroyed) writes out what is still buffered before the file closes.
#include <memory>
#include <string>
#include <thread>

#include "core/BrixSingleton.h"
#include "engine/Log.h"

namespace brix {

class ZelLog : public BrixSingleton<ZelLog> {
 public:
  // Appended to the writable data folder.
  static inline std::string LogFolder = "/Logs";
  static constexpr size_t kSplitLineLength = 117;

  // Appends one entry; any thread. Does nothing before InitOnCreate and after Close.
  void Log(const std::string& message, const std::string& stackTrace, engine::LogLevel level);
  // Unsubscribes, writes out what is buffered, stops the writer and closes the file.
  void Close();
  // Returns once everything logged before the call is in the file (or the log is closed).
  void Flush();
  const std::string& FilePath() const { return filePath_; }

  ~ZelLog() override;

 protected:
  // Opens the file, starts the writer and subscribes to the engine's log. Throws when the folder
  // cannot be made or the file cannot be opened; nothing is then subscribed.
  void InitOnCreate() override;
  void OnDestroy() override { Close(); }

 private:
  struct Sink;

  std::shared_ptr<Sink> sink_;
  std::string filePath_;
  std::thread::id _mainThreadID;
  int mainHandler_ = 0;
  int otherHandler_ = 0;
};

}  // namespace brix
