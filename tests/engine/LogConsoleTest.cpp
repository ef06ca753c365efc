// The console sink: the levels asked for, an error shown once with its stack trace and its
// repeats counted; the handlers (the log file's) still get every message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/Log.h"

namespace engine {
namespace {

class LogConsole : public ::testing::Test {
 protected:
  // Sends the console into a temporary file that the tests can read back. The console's settings
  // are global, so the earlier on or off state is kept for TearDown.
  void SetUp() override {
    stream_ = std::tmpfile();
    wasOn_ = Log::Console();
    Log::SetConsole(true);
    Log::SetConsoleStream(stream_);
    handler_ =
        Log::AddThreadedHandler([this](const std::string&, const std::string&, LogLevel) { ++handled_; });
  }
  // The handler captures this fixture, so it is removed first, and the stream is detached from the
  // log before it is closed.
  void TearDown() override {
    Log::RemoveHandler(handler_);
    Log::SetConsoleStream(nullptr);
    Log::SetConsoleLevel(LogLevel::Info);
    Log::SetConsole(wasOn_);
    std::fclose(stream_);
  }
  std::string Shown() {
    // Pushes buffered output into the file before rewinding, then reads it all from the start, so
    // each call returns everything written so far.
    std::fflush(stream_);
    std::rewind(stream_);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, stream_)) out.append(buf, n);
    return out;
  }
  std::FILE* stream_ = nullptr;
  int handler_ = 0, handled_ = 0;
  bool wasOn_ = false;
};

TEST_F(LogConsole, ShowsTheLevelsAskedForAndHandlersGetEverything) {
  struct Case {
    LogLevel least;
    std::string shown;
  } cases[] = {
      {LogLevel::Info, "[Error] e\n[Warning] w\n[Log] i\n"},
      {LogLevel::Warning, "[Error] e\n[Warning] w\n"},
      {LogLevel::Error, "[Error] e\n"},
  };
  for (const auto& c : cases) {
    // Ends the repeat count of the row before, so the same "e" is shown again instead of being
    // counted. Reopening with "w+" then empties the file.
    Log::FlushConsole();
    std::freopen(nullptr, "w+", stream_);
    handled_ = 0;
    Log::SetConsoleLevel(c.least);
    Log::Error("e");
    Log::Warning("w");
    Log::Info("i\n");  // trailing line breaks leave no empty line
    Log::Info("");     // nor does an empty message
    EXPECT_EQ(Shown(), c.shown);
    // All four messages reach the handler, including the empty one and those below the console's
    // level.
    EXPECT_EQ(handled_, 4);
  }
}

TEST_F(LogConsole, AnErrorIsShownOnceWithItsTraceAndItsRepeatsAreCounted) {
  // The first of the twelve is shown in full and the other eleven are repeats. The tenth repeat
  // prints a running count, and the flush prints the final 11. The handler sees 12 + 1 = 13
  // messages.
  for (int i = 0; i < 12; ++i) {
    Log::Exception("Main:31: attempt to perform arithmetic on a nil value", "stack traceback:\n\tMain:31");
    if (i == 0) Log::Info("between");
  }
  Log::FlushConsole();
  EXPECT_EQ(Shown(),
            "[Exception] Main:31: attempt to perform arithmetic on a nil value\n"
            "stack traceback:\n\tMain:31\n"
            "[Log] between\n"
            "[Exception] Main:31: attempt to perform arithmetic on a nil value (repeated 10 times so far)\n"
            "[Exception] Main:31: attempt to perform arithmetic on a nil value (repeated 11 times)\n");
  EXPECT_EQ(handled_, 13);
  Log::Exception("Main:31: attempt to perform arithmetic on a nil value");  // shown again after a flush
  const std::string all = Shown();
  // The expected line is 66 characters long with its line break, so this compares just the end of
  // the output.
  EXPECT_EQ(all.substr(all.size() - 66),
            "[Exception] Main:31: attempt to perform arithmetic on a nil value\n");
}

}  // namespace
}  // namespace engine
