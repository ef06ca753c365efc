// The file helpers: the one rule for paths from outside, capped reads, and the fault hook that
// the crash tests of the update walk over.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Files.h"
#include "engine/TestApp.h"

namespace engine {
namespace fs = std::filesystem;

TEST(Files, SafeRelativePaths) {
  struct Case {
    std::string path;
    bool safe, fileName;
  };
  const Case cases[] = {
      {"a", true, true},
      {"Bundles/sub/b.bundle", true, false},
      {"a..b", true, true},
      {".hidden", true, true},
      {"", false, false},
      {"/etc/passwd", false, false},
      {"..", false, false},
      {".", false, false},
      {"../x", false, false},
      {"a/../../x", false, false},
      {"a/./b", false, false},
      {"a//b", false, false},
      {"a/", false, false},
      {"a\\b", false, false},
      {"C:/x", false, false},
      {"a:b", false, false},
      {std::string("a\0b", 3), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << c.path;
    EXPECT_EQ(IsSafeFileName(c.path), c.fileName) << c.path;
  }
}

TEST(Files, CappedReadRefusesALongerFile) {
  TestApp app;
  const std::string path = app.dataPath() + "/f";
  WriteFileAtomic(path, "0123456789");
  EXPECT_EQ(ReadFileText(path, 10), "0123456789");
  EXPECT_EQ(ReadFileText(path, 1000), "0123456789");
  EXPECT_THROW(ReadFileText(path, 9), IoError);
}

// The Nth operation fails; in "stop" mode every later one fails too and nothing more changes on
// the disk. A failed atomic write leaves the old content and no temporary file behind, except
// when the process "stopped" (its clean-up never ran either).
TEST(Files, FaultHookFailsTheNthOperation) {
  TestApp app;
  const std::string path = app.dataPath() + "/f";
  WriteFileAtomic(path, "old");
  FileFaults::FailAt(0, false);
  WriteFileAtomic(path, "counted");
  const int64_t perWrite = FileFaults::Count();  // write, flush, rename, folder flush
  EXPECT_EQ(perWrite, 4);
  for (int64_t n = 1; n <= perWrite; ++n) {
    for (bool stop : {false, true}) {
      WriteFileAtomic(path, "old");
      FileFaults::FailAt(n, stop);
      try {
        WriteFileAtomic(path, "new");
      } catch (const IoError&) {
      }
      const bool renamed = n == perWrite;  // only the folder flush failed
      EXPECT_EQ(ReadFileText(path), renamed ? "new" : "old") << n << stop;
      int temps = 0;
      for (const auto& e : fs::directory_iterator(app.dataPath())) temps += e.path().filename() != "f";
      EXPECT_EQ(temps, stop && !renamed && n > 1 ? 1 : 0) << n << stop;
      if (stop) {
        EXPECT_THROW(WriteFileAtomic(app.dataPath() + "/g", "x"), IoError);
      }
      FileFaults::Clear();
      for (const auto& e : fs::directory_iterator(app.dataPath()))
        if (e.path().filename() != "f") fs::remove(e.path());
    }
  }
}

}  // namespace engine
