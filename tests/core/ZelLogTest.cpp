/*
 * Tests the log file of ZelLog: once ZelLog::Inst() has set it up, messages sent through Log end
 * up in a text file in the Logs folder under the data path. Entries are buffered, so the tests
 * call Flush or Close, or destroy the object, before they read the file back. Times differ from
 * run to run and are masked before whole texts are compared, while the tests of file names fix the
 * clock through BrixUtils.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "core/BrixUtils.h"
#include "core/ZelLog.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestApp.h"

using namespace engine;
namespace fs = std::filesystem;

namespace brix {
namespace {
const std::string kDashes(117, '-');

// The file with each entry's time replaced by "T"; the time must have the documented form.
std::string Masked(const std::string& text) {
  // A time in another form stays as it is, and the comparison with "T" then fails.
  static const std::regex time(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\t)");
  return std::regex_replace(text, time, "T\t");
}

std::string FileText(ZelLog* log) {
  // Without the flush the last entries could still be in the buffer when the file is read.
  log->Flush();
  return ReadFileText(log->FilePath());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class ZelLogTest : public testing::Test {
 protected:
  // A clock set by one test would otherwise stay in force for the next.
  ~ZelLogTest() override { BrixUtils::SetClock(nullptr); }
  TestApp app;
};
}  // namespace

TEST_F(ZelLogTest, EntryLayoutByLevel) {
  ZelLog* log = ZelLog::Inst();
  Log::Info("info one");
  Log::Warning("careful");
  Log::Write(LogLevel::Error, "bad thing", "at Foo()\nat Bar()");
  Log::Info("after");
  Log::Write(LogLevel::Assert, "asserted", "");
  Log::Exception("thrown", "at Baz()");
  Log::Info("中文 last");
  // Errors, asserts and exceptions stand between two rows of dashes. No line break follows the
  // closing row, so the next entry, or its opening row, continues on the same line. An empty stack
  // still leaves its empty line, as after "asserted".
  EXPECT_EQ(Masked(FileText(log)),
            "T\tinfo one\n"
            "T\tcareful\n" +
                kDashes + "\nT\tbad thing\nat Foo()\nat Bar()\n" + kDashes + "T\tafter\n" + kDashes +
                "\nT\tasserted\n\n" + kDashes +  //
                kDashes + "\nT\tthrown\nat Baz()\n" + kDashes + "T\t中文 last\n");
}

TEST_F(ZelLogTest, FileIsNamedByTheStartTimeInLogs) {
  BrixUtils::SetClock([] {
    return DateTime(std::chrono::local_days{std::chrono::year{2024} / 3 / 7}) + std::chrono::hours{9} +
           std::chrono::minutes{5} + std::chrono::seconds{2};
  });
  ASSERT_FALSE(fs::exists(app.dataPath() + "/Logs"));
  ZelLog* log = ZelLog::Inst();
  // The parts of the time carry no leading zeros: 09:05:02 on 7 March becomes 3_7_9_5_2.
  EXPECT_EQ(log->FilePath(), app.dataPath() + "/Logs/log_2024_3_7_9_5_2.txt");
  EXPECT_TRUE(fs::is_regular_file(log->FilePath()));
}

TEST_F(ZelLogTest, AStartInTheSameSecondReplacesTheFile) {
  BrixUtils::SetClock([] {
    return DateTime(std::chrono::local_days{std::chrono::year{2025} / 12 / 31}) + std::chrono::hours{23} +
           std::chrono::minutes{59} + std::chrono::seconds{59};
  });
  const std::string path = app.dataPath() + "/Logs/log_2025_12_31_23_59_59.txt";
  WriteFileAtomic(path, "the previous run\n");
  // One second earlier, so it has another name and must survive the start.
  WriteFileAtomic(app.dataPath() + "/Logs/log_2025_12_31_23_59_58.txt", "older\n");
  ZelLog* log = ZelLog::Inst();
  Log::Info("this run");
  EXPECT_EQ(Masked(FileText(log)), "T\tthis run\n");
  EXPECT_EQ(ReadFileText(app.dataPath() + "/Logs/log_2025_12_31_23_59_58.txt"), "older\n");
}

TEST_F(ZelLogTest, EveryMessageIsWrittenOnceWhicheverThreadLogsIt) {
  ZelLog* log = ZelLog::Inst();
  Log::Info("from main");
  std::thread worker([] { Log::Warning("from worker"); });
  worker.join();
  // Several batches of the writer, filled from four threads at once.
  std::vector<std::thread> many;
  for (int t = 0; t < 4; ++t)
    many.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) Log::Info("t" + std::to_string(t) + " m" + std::to_string(i) + ";");
    });
  for (auto& th : many) th.join();

  const std::string text = FileText(log);
  EXPECT_EQ(Count(text, "\tfrom main\n"), 1u);
  EXPECT_EQ(Count(text, "\tfrom worker\n"), 1u);
  // Looks up 21 messages of each thread; the totals below cover the rest.
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 2000; i += 99)
      EXPECT_EQ(Count(text, "\tt" + std::to_string(t) + " m" + std::to_string(i) + ";\n"), 1u)
          << t << " " << i;
  // Entries are whole: every line is a time, a tab and a message.
  std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\t[^\n]*\n)");
  // Both totals must be 8002: this one counts well-formed entries and the other line breaks, so a
  // torn or merged entry upsets at least one of them.
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), line), std::sregex_iterator()),
            2 + 4 * 2000);
  EXPECT_EQ(Count(text, "\n"), 2u + 4 * 2000);
}

TEST_F(ZelLogTest, CloseWritesOutWhatIsBufferedAndThenTakesNothing) {
  ZelLog* log = ZelLog::Inst();
  for (int i = 0; i < 1000; ++i) log->Log("line " + std::to_string(i), "", LogLevel::Info);
  log->Close();  // no Flush: Close itself must not lose the buffer
  // Both ways in are tried after Close: through Log and straight on the object.
  Log::Info("after close");
  log->Log("direct after close", "", LogLevel::Error);
  const std::string text = ReadFileText(log->FilePath());
  EXPECT_EQ(Count(text, "\n"), 1000u);
  EXPECT_THAT(text, testing::EndsWith("\tline 999\n"));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("after close")));
  log->Close();  // twice is harmless
}

TEST_F(ZelLogTest, DestroyingTheBehaviourClosesTheFile) {
  ZelLog* log = ZelLog::Inst();
  // Taken now, because log must not be used once its object is destroyed.
  const std::string path = log->FilePath();
  Log::Info("before");
  App::Current().Destroy(log->sceneObject());
  app.Step();
  Log::Info("gone");
  EXPECT_EQ(Masked(ReadFileText(path)), "T\tbefore\n");
}

TEST_F(ZelLogTest, UnusableFolderFailsTheSetUp) {
  // A plain file with the folder's name keeps the folder from being created.
  WriteFileAtomic(app.dataPath() + "/Logs", "a file, not a folder");
  EXPECT_THROW(ZelLog::Inst(), std::exception);
  Log::Info("nothing to write to");  // nothing was subscribed
  // The instance still exists after the failed set-up, but it has no path or one at which no file
  // was made.
  EXPECT_TRUE(ZelLog::GetInstance()->FilePath().empty() || !fs::exists(ZelLog::GetInstance()->FilePath()));
}

}  // namespace brix
