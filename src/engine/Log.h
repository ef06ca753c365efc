#pragma once
// The engine's log. Every message goes to the threaded handlers on the thread that logs it; a
// message logged on the main thread also goes to the main-thread handlers. A console sink writes
// to standard error unless switched off; it shows the levels asked for and shows an error text
// (with its stack trace) once, counting its repeats instead of printing them.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "engine/Format.h"

namespace engine {

enum class LogLevel { Error = 0, Assert = 1, Warning = 2, Info = 3, Exception = 4 };

const char* LogLevelName(LogLevel level);

using LogHandler =
    std::function<void(const std::string& message, const std::string& stackTrace, LogLevel level)>;

class Log {
 public:
  static void Write(LogLevel level, std::string_view message, std::string_view stackTrace = {});

  static void Info(std::string_view m) { Write(LogLevel::Info, m); }
  static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
  static void Error(std::string_view m) { Write(LogLevel::Error, m); }
  static void Exception(std::string_view m, std::string_view stack = {}) {
    Write(LogLevel::Exception, m, stack);
  }

  template <class... A>
  static void InfoF(std::string_view f, A&&... a) {
    Info(Format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void WarningF(std::string_view f, A&&... a) {
    Warning(Format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void ErrorF(std::string_view f, A&&... a) {
    Error(Format(f, std::forward<A>(a)...));
  }

  // Handlers are identified by the id returned; removing an unknown id does nothing.
  static int AddMainThreadHandler(LogHandler h);
  static int AddThreadedHandler(LogHandler h);
  static void RemoveHandler(int id);

  static void SetConsole(bool on);
  static bool Console();
  // The least severe level the console shows: Error (errors, assertions, exceptions), Warning
  // (those and warnings) or Info (everything, the default). Handlers still get every message.
  static void SetConsoleLevel(LogLevel least);
  // What the console shows for a message in place of its text (a gloss after it, say); empty
  // shows the text. Handlers and the log file always get the message as it was logged.
  static void SetConsoleText(std::function<std::string(const std::string& message)> text);
  // Where the console writes; null restores standard error.
  static void SetConsoleStream(std::FILE* stream);
  // Prints "repeated N times" for every error text held back since it was first shown and
  // forgets what was shown.
  static void FlushConsole();

  // The thread that counts as the main thread; the app sets it when it starts.
  static void SetMainThread();
  static bool IsMainThread();
};

}  // namespace engine
