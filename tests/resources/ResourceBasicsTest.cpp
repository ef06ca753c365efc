#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Files.h"
#include "engine/TestApp.h"
#include "resources/BrixReleaseBundleManager.h"
#include "resources/BundleStream.h"
#include "resources/PathHash.h"
#include "support/BundleFixture.h"

using namespace brix;
using brixtest::LogCapture;

namespace {

// Known values pin the algorithm, since a changed hash would miss the entries of an index keyed by
// the old one.
TEST(PathHashTest, IsMurmur3With32BitsAndSeedZero) {
  EXPECT_EQ(PathHash(""), 0u);
  EXPECT_EQ(PathHash("hello"), 0x248bfa47u);
  EXPECT_EQ(PathHash("The quick brown fox jumps over the lazy dog"), 0x2e4ff723u);
}

// A line needs exactly one colon. Empty lines are skipped, but one of spaces is an error; a
// trailing carriage return is dropped while other spaces are kept; of two equal paths the first
// wins.
TEST(IndexTest, ParsesLinesByTheRules) {
  engine::TestApp app;
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> errors;
  } cases[] = {
      {"UI/Login:ui\r\nLuaScripts/Main:lua\n\n\r\n", {{"UI/Login", "ui"}, {"LuaScripts/Main", "lua"}}, {}},
      {"a:b:c\nnocolon\n   \nok:x",
       {{"ok", "x"}},
       {"Index 行数据有问题: a:b:c", "Index 行数据有问题: nocolon", "Index 行数据有问题:    "}},
      {"Path With Spaces: spaced\n", {{"Path With Spaces", " spaced"}}, {}},
      {"dup:first\ndup:second\n", {{"dup", "first"}}, {"Index 文件中存在相同的路径: dup"}},
      {"\r\nonly:cr\r", {{"only", "cr"}}, {}},
  };
  for (const auto& c : cases) {
    LogCapture log;
    std::unordered_map<uint32_t, std::string> index;
    BrixReleaseBundleManager::ParseIndex(c.text, index);
    EXPECT_EQ(index.size(), c.entries.size()) << c.text;
    for (const auto& [path, bundle] : c.entries) EXPECT_EQ(index[PathHash(path)], bundle) << c.text;
    EXPECT_EQ(log.Errors(), c.errors) << c.text;
  }
}

TEST(BundleStreamTest, MasksEveryByteOnDiskAndUnmasksOnRead) {
  engine::TestApp app;
  const std::string path = app.root() + "/masked.bin";
  const std::vector<uint8_t> plain{0, 1, 2, 0x5a, 0xff, 'h', 'i'};
  {
    BundleStream out(path, FileMode::Create);
    // Offset 1 and count 5 leave out the first and last bytes. The stream closes with this block,
    // before the file is read back.
    out.Write(plain, 1, 5);  // 1, 2, 0x5a, 0xff, 'h'
  }
  {
    FileStream raw(path, FileMode::Open, FileAccess::Read, FileShare::Read, 4096, false);
    std::vector<uint8_t> disk(8);
    ASSERT_EQ(raw.Read(disk, 0, 8), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(disk[i], plain[i + 1] ^ BundleStream::KEY);
  }
  BundleStream in(path, FileMode::Open);
  std::vector<uint8_t> back(10, 0xee);
  // Asks for 8 bytes and gets the 5 there are, placed from index 2; the 0xee bytes around them
  // must stay untouched.
  EXPECT_EQ(in.Read(back, 2, 8), 5);
  EXPECT_EQ(back, (std::vector<uint8_t>{0xee, 0xee, 1, 2, 0x5a, 0xff, 'h', 0xee, 0xee, 0xee}));
  EXPECT_EQ(in.Read(back, 0, 4), 0);
  // 8 + 4 goes past the buffer's 10 bytes.
  EXPECT_THROW(in.Read(back, 8, 4), std::out_of_range);
  EXPECT_THROW(BundleStream(app.root() + "/none.bin", FileMode::Open), engine::IoError);
}

}  // namespace
