/*
 * Exercises the static helpers of BrixUtils: time stamps and calendar arithmetic, platform
 * queries, stored texts, JSON, file digests and copies, and container operations. Most tests run a
 * table of inputs against expected results. Shared state is handled by small guards that undo
 * themselves: FixedClock replaces the clock and LogLines listens to the log, each until it goes
 * out of scope. Tests that touch the device, preferences, scenes or files create a TestApp before
 * anything else, since those services belong to it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "core/BrixUtils.h"
#include "core/TimeServiceRecords.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/NativeBridge.h"
#include "engine/TestApp.h"

using namespace engine;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace brix {
namespace {
// Builds a wall-clock time without a zone. Month and day count from 1, and the combination is not
// checked for being a real date.
DateTime At(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + milliseconds{ms};
}

// Fixes BrixUtils' clock for one test.
struct FixedClock {
  explicit FixedClock(DateTime t) {
    BrixUtils::SetClock([t] { return t; });
  }
  // Without this the fixed time would leak into later tests, and DeviceClockIsLocalWallClock would
  // compare against a frozen clock.
  ~FixedClock() { BrixUtils::SetClock(nullptr); }
};

// Collects the lines logged on the main thread at one level.
struct LogLines {
  // The handler keeps a pointer to this object, so the destructor has to remove it before `lines`
  // is gone.
  explicit LogLines(LogLevel level) {
    id = Log::AddMainThreadHandler([this, level](const std::string& m, const std::string&, LogLevel l) {
      if (l == level) lines.push_back(m);
    });
  }
  ~LogLines() { Log::RemoveHandler(id); }
  int id;
  std::vector<std::string> lines;
};
}  // namespace

// Zero is 08:00 local time, as in a zone eight hours ahead of UTC. Midnight of 2 January is 16
// hours later, so its stamp is 16 * 3600 = 57600.
TEST(BrixUtilsTime, TimestampsCountFromEightOClockOnNewYear1970) {
  struct Case {
    DateTime time;
    int64_t stamp;
  };
  const Case cases[] = {
      {At(1970, 1, 1, 8), 0},
      {At(1970, 1, 1, 7, 59, 59, 500), 0},  // cut toward zero
      {At(1970, 1, 1, 7, 59, 59), -1},
      {At(1970, 1, 1, 23, 59, 59), 57599},
      {At(1970, 1, 2), 57600},  // across midnight
      {At(2024, 3, 7, 9, 5, 2), 1709773502},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrixUtils::DateTime2UnixTimestamp(c.time), c.stamp) << c.stamp;
    // Stamps hold whole seconds, so the entry with 500 ms cannot come back: half a second before
    // zero is cut to 0, which reads as 08:00:00.
    if (c.time == floor<seconds>(c.time)) {
      EXPECT_EQ(BrixUtils::UnixTimestamp2DateTime(c.stamp), c.time);
    }
  }
  EXPECT_EQ(BrixUtils::UnixTimestamp2DateTime(0), At(1970, 1, 1, 8));
}

// The extra 600 microseconds show that the 13-digit stamp is cut and not rounded: it ends in 789,
// not 790.
TEST(BrixUtilsTime, NowStampsFollowTheClock) {
  FixedClock clock(At(2024, 3, 7, 9, 5, 2, 789) + microseconds{600});
  EXPECT_EQ(BrixUtils::GetNowTimestamp(), 1709773502);
  EXPECT_EQ(BrixUtils::NowTimestamp(), 1709773502);
  EXPECT_EQ(BrixUtils::GetNowTimestamp13(), 1709773502789);
}

TEST(BrixUtilsTime, DeviceClockIsLocalWallClock) {
  // Computed from the same clock, so only the zone handling is checked.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // std::tm counts years from 1900 and months from 0, hence the two corrections.
  DateTime expected = local_days{year{tm.tm_year + 1900} / month(static_cast<unsigned>(tm.tm_mon + 1)) /
                                 day(static_cast<unsigned>(tm.tm_mday))} +
                      hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
  // The clock is read twice and `expected` has lost its fraction of a second, so a small gap is
  // normal. A wrong zone would be off by far more.
  EXPECT_LE(abs(BrixUtils::Now() - expected), seconds{2});
}

// Index 0 is Sunday and 6 is Saturday; anything outside that range throws.
TEST(BrixUtilsTime, WeekdaysAndWeekends) {
  EXPECT_EQ(BrixUtils::GetDayOfWeek(0), "日");
  EXPECT_EQ(BrixUtils::GetDayOfWeek(6), "六");
  EXPECT_THROW(BrixUtils::GetDayOfWeek(7), std::out_of_range);
  EXPECT_THROW(BrixUtils::GetDayOfWeek(-1), std::out_of_range);
  EXPECT_FALSE(BrixUtils::IsWeekend(At(2024, 3, 8, 23, 59)));  // Friday
  EXPECT_TRUE(BrixUtils::IsWeekend(At(2024, 3, 9)));           // Saturday
  EXPECT_TRUE(BrixUtils::IsWeekend(At(2024, 3, 10, 23, 59)));  // Sunday
  EXPECT_FALSE(BrixUtils::IsWeekend(At(2024, 3, 11)));         // Monday
}

TEST(BrixUtilsTime, DayDifferencesAndFutureDates) {
  FixedClock clock(At(2024, 3, 1, 10, 30));
  // Only dates count, not hours: 23:59 yesterday is one day ago although just 10 hours and 31
  // minutes have passed. Past days are positive and future ones negative. The last entry is 366
  // because 29 February 2024 lies in between.
  const std::pair<DateTime, int> diffs[] = {
      {At(2024, 2, 29, 23, 59), 1},  // yesterday, across a leap day and a month
      {At(2024, 3, 1, 0, 1), 0},    {At(2024, 3, 1, 23, 59), 0},
      {At(2024, 3, 2), -1},         {At(2023, 3, 1, 12), 366},
  };
  for (const auto& [dt, expected] : diffs) EXPECT_EQ(BrixUtils::DayDiffOfNow(dt), expected);

  // The time of day is dropped even for zero days, so 15:30 becomes midnight. Adding days carries
  // across months, and a negative count goes back.
  EXPECT_EQ(BrixUtils::GetFutureDate(At(2024, 1, 31, 15, 30), 1), At(2024, 2, 1));
  EXPECT_EQ(BrixUtils::GetFutureDate(At(2024, 1, 31, 15, 30), 0), At(2024, 1, 31));
  EXPECT_EQ(BrixUtils::GetFutureDate(At(2024, 3, 1, 0, 0, 1), -1), At(2024, 2, 29));
}

TEST(BrixUtilsPlatform, PlatformAndLanguageTests) {
  TestApp app;
  struct Case {
    RuntimePlatform p;
    bool ios, android, editor;
  };
  // The Linux editor does not count as an editor here; only the Windows and macOS ones do.
  const Case cases[] = {
      {RuntimePlatform::Android, false, true, false},
      {RuntimePlatform::IPhonePlayer, true, false, false},
      {RuntimePlatform::WindowsEditor, false, false, true},
      {RuntimePlatform::OSXEditor, false, false, true},
      {RuntimePlatform::LinuxEditor, false, false, false},
      {RuntimePlatform::LinuxPlayer, false, false, false},
  };
  for (const auto& c : cases) {
    device().platform = c.p;
    EXPECT_EQ(BrixUtils::IsiOS(), c.ios) << PlatformName(c.p);
    EXPECT_EQ(BrixUtils::IsAndroid(), c.android) << PlatformName(c.p);
    EXPECT_EQ(BrixUtils::IsEditor(), c.editor) << PlatformName(c.p);
    EXPECT_EQ(BrixUtils::IsRuntimeEditor(), c.editor) << PlatformName(c.p);
  }
  const std::pair<LanguageId, bool> languages[] = {{LanguageId::Chinese, true},
                                                   {LanguageId::ChineseSimplified, true},
                                                   {LanguageId::ChineseTraditional, true},
                                                   {LanguageId::Japanese, false},
                                                   {LanguageId::English, false}};
  for (const auto& [l, chinese] : languages) {
    device().systemLanguage = l;
    EXPECT_EQ(BrixUtils::IsChineseRegion(), chinese) << LanguageName(static_cast<int>(l));
  }
}

// An absent native method gives an empty text, but an exception from a registered one reaches the
// caller. Registering the same name again replaces the earlier function.
TEST(BrixUtilsPlatform, AndroidSha1GoesThroughTheNativeBridge) {
  EXPECT_EQ(BrixUtils::GetAndroidSha1(), "");  // no native side
  NativeBridge::Register(BrixUtils::kNativeClass, "getSha1", [] { return std::string("AB:CD"); });
  EXPECT_EQ(BrixUtils::GetAndroidSha1(), "AB:CD");
  NativeBridge::Register(BrixUtils::kNativeClass, "getSha1",
                         []() -> std::string { throw std::runtime_error("jni"); });
  EXPECT_THROW(BrixUtils::GetAndroidSha1(), std::runtime_error);
  // This test has no app to clean up after it, so it removes its own entry; the first check above
  // depends on none being there.
  NativeBridge::Unregister(BrixUtils::kNativeClass, "getSha1");
  EXPECT_EQ(BrixUtils::GetAndroidSha1(), "");
}

// The switch is deferred: the old scene stays active for the rest of the current frame, so code
// after LoadScene still runs against it.
TEST(BrixUtilsPlatform, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
  TestApp app;
  app.RegisterScene("Game", [] { SceneObject::Create("InGame"); });
  BrixUtils::LoadScene("Game");
  EXPECT_NE(app.activeScene().name(), "Game");
  app.Step();
  EXPECT_EQ(app.activeScene().name(), "Game");
  ASSERT_EQ(app.activeScene().roots().size(), 1u);
}

// A key that was never saved reads as an empty text, so callers cannot tell it from a saved empty
// one.
TEST(BrixUtilsData, PreferenceTexts) {
  TestApp app;
  EXPECT_EQ(BrixUtils::LoadStrDataFromLocal("nick"), "");
  BrixUtils::SaveStrDataToLocal("nick", "小明");
  EXPECT_EQ(BrixUtils::LoadStrDataFromLocal("nick"), "小明");
}

// Ideographs from U+4E00 to U+9FBB count 2, everything else 1 per UTF-16 unit. So "abc中文" is 3 + 2
// * 2 = 7, and the emoji is 2 because it needs two units.
TEST(BrixUtilsData, ContentLengthCountsIdeographsTwice) {
  const std::pair<std::string, int> cases[] = {
      {"", 0},
      {"abc中文", 7},
      {"\u4e00\u9fbb", 4},           // both ends of the range
      {"\u4dff\u9fbc", 2},           // just outside it
      {"é，。", 3},                  // accents and CJK punctuation are one unit
      {"\U0001F600", 2},             // a surrogate pair
      {std::string("a\xff", 2), 2},  // a malformed byte counts as one unit
  };
  for (const auto& [text, length] : cases) EXPECT_EQ(BrixUtils::GetContentLength(text), length) << text;
}

TEST(BrixUtilsData, Keep2DecimalCutsTowardZeroInSinglePrecision) {
  const std::pair<float, float> cases[] = {
      {3.14159f, 314 / 100.f},
      {-2.567f, -256 / 100.f},
      {0.999f, 99 / 100.f},
      {1.005f, 1.f},  // 100.4999 in single precision
      {0.f, 0.f},
      {-0.001f, 0.f},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(BrixUtils::Keep2Decimal(in), out) << in;
}

TEST(BrixUtilsData, JsonRoundTripAndFailureLine) {
  TestApp app;
  TaobaoTimestamp t;
  t.data.t = "1709773502000";
  EXPECT_EQ(BrixUtils::ToJson(t), R"({"data":{"t":"1709773502000"}})");
  // The unknown "api" key is ignored, so a reply may carry more than the record declares.
  auto back = BrixUtils::FromJson<TaobaoTimestamp>(R"({"data":{"t":"42"},"api":"x"})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data.t, "42");
  auto pdd = BrixUtils::FromJson<PinduoduoTimestamp>(R"({"server_time":"1700000000"})");
  ASSERT_TRUE(pdd);
  EXPECT_EQ(pdd->server_time, "1700000000");

  LogLines errors(LogLevel::Error);
  // A failure does not throw: the result is empty, and one error line gives the input text and the
  // type name. It covers malformed JSON as well as valid JSON of the wrong kind.
  EXPECT_FALSE(BrixUtils::FromJson<PinduoduoTimestamp>("{oops"));
  EXPECT_FALSE(BrixUtils::FromJson<int32_t>(R"("seven")"));
  EXPECT_THAT(errors.lines, testing::ElementsAre("Json 反序列化失败: {oops Type: PinduoduoTimestamp",
                                                 "Json 反序列化失败: \"seven\" Type: int"));
}

// The separator also follows the last element, so the lines end in a comma and a space.
TEST(BrixUtilsData, DebugListLogsEveryElementWithASeparator) {
  TestApp app;
  LogLines info(LogLevel::Info);
  BrixUtils::DebugList(std::vector<int>{1, 2, 3});
  BrixUtils::DebugList(std::vector<std::string>{"a"});
  EXPECT_THAT(info.lines, testing::ElementsAre("1, 2, 3, ", "a, "));
}

class BrixUtilsFiles : public testing::Test {
 protected:
  TestApp app;
  // Has to stay below `app`, because members are initialised in the order they are declared and
  // this one reads from it.
  std::string root = app.root();
  // No test creates folders itself, so nested paths such as src/sub/deep depend on WriteFileAtomic
  // making them.
  void Put(const std::string& rel, const std::string& text) { WriteFileAtomic(root + "/" + rel, text); }
};

TEST_F(BrixUtilsFiles, Md5OfFile) {
  Put("abc.txt", "abc");
  Put("empty.txt", "");
  EXPECT_EQ(BrixUtils::GetMD5HashFromFile(root + "/abc.txt"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(BrixUtils::GetMD5HashFromFile(root + "/empty.txt"), "d41d8cd98f00b204e9800998ecf8427e");

  // Larger than the read buffer, not a multiple of it; checked against a one-shot digest.
  std::string big(5 * 1024 * 1024 / 2 + 7, '\0');
  // The pattern repeats every 251 bytes, and 251 is prime, so equally sized power-of-two blocks
  // start at different points of it. A block that was skipped, repeated or swapped would change
  // the digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  Put("big.bin", big);
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  ASSERT_EQ(EVP_Digest(big.data(), big.size(), d, &n, EVP_md5(), nullptr), 1);
  std::string hex;
  for (unsigned i = 0; i < n; ++i) hex += engine::Format("{0:x2}", d[i]);
  EXPECT_EQ(BrixUtils::GetMD5HashFromFile(root + "/big.bin"), hex);
}

TEST_F(BrixUtilsFiles, Md5FailureCarriesItsCause) {
  // A missing file and a directory fail in the same way: a runtime_error with a fixed prefix and
  // the path in its text.
  for (const std::string& path : {root + "/missing.txt", root}) {
    try {
      BrixUtils::GetMD5HashFromFile(path);
      // Reached only if nothing was thrown. It records a failure without leaving the loop, so the
      // second path is still tried.
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), testing::StartsWith("GetMD5HashFromFile() fail,error:")) << path;
      EXPECT_THAT(e.what(), testing::HasSubstr(path));
    }
  }
}

TEST_F(BrixUtilsFiles, DirectoryCopySkipsEditorFilesAndRenames) {
  Put("src/a.txt", "A");
  Put("src/x.meta", "M");
  Put("src/.DS_Store", "D");
  Put("src/noext", "N");
  Put("src/sub/b.lua", "B");
  Put("src/sub/deep/c.json", "C");

  // Without recursion the subfolder is left out altogether. The walk below lists folders too, so
  // an empty "sub" in the target would be noticed.
  BrixUtils::DirectoryCopy(root + "/src", root + "/flat", false);
  std::set<std::string> flat;
  for (const auto& e : fs::recursive_directory_iterator(root + "/flat"))
    flat.insert(fs::relative(e.path(), root + "/flat").string());
  EXPECT_EQ(flat, (std::set<std::string>{"a.txt", "noext"}));

  // The new extension replaces the old one and is added where there was none: a.txt becomes
  // a.bytes, noext becomes noext.bytes. The target's missing parent folders are created on the
  // way.
  BrixUtils::DirectoryCopy(root + "/src", root + "/out/bytes", true, ".bytes");
  std::set<std::string> copied;
  for (const auto& e : fs::recursive_directory_iterator(root + "/out/bytes"))
    if (e.is_regular_file()) copied.insert(fs::relative(e.path(), root + "/out/bytes").string());
  EXPECT_EQ(copied, (std::set<std::string>{"a.bytes", "noext.bytes", "sub/b.bytes", "sub/deep/c.bytes"}));
  EXPECT_EQ(ReadFileText(root + "/out/bytes/sub/deep/c.bytes"), "C");

  // Never overwrites: the existing target stays, and the copy ends there.
  Put("dst/a.bytes", "old");
  // src/a.txt maps to the existing dst/a.bytes, so the clash arises only through the renaming.
  EXPECT_THROW(BrixUtils::DirectoryCopy(root + "/src", root + "/dst", true, ".bytes"), fs::filesystem_error);
  EXPECT_EQ(ReadFileText(root + "/dst/a.bytes"), "old");
}

TEST_F(BrixUtilsFiles, DirectoryCopyRefusesAMissingSource) {
  try {
    BrixUtils::DirectoryCopy(root + "/nothing", root + "/dst", true);
    ADD_FAILURE();
  } catch (const DirectoryNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Source directory does not exist or could not be found: " + root + "/nothing");
  }
  // The source is checked before the target is created, so a failed call leaves no empty folder
  // behind.
  EXPECT_FALSE(fs::exists(root + "/dst"));
}

TEST(BrixUtilsCollections, ShuffleKeepsSmallContainersAndPermutesLargerOnes) {
  std::vector<int> two{1, 2}, one{5}, none;
  // With two elements a fair shuffle would swap them about half the time, so fifty rounds make it
  // plain that such a list is left alone.
  for (int i = 0; i < 50; ++i) {
    BrixUtils::ShuffleList(two);
    BrixUtils::ShuffleList(one);
    BrixUtils::ShuffleList(none);
  }
  EXPECT_EQ(two, (std::vector<int>{1, 2}));
  EXPECT_EQ(one, (std::vector<int>{5}));

  // Every order of three appears (a miss in 600 fair draws has odds below 1e-40).
  std::set<std::vector<int>> seen;
  for (int i = 0; i < 600; ++i) {
    // Each round starts from the same order, so the draws do not build on each other. Three
    // elements have 3! = 6 orders, the number expected below.
    std::vector<int> v{1, 2, 3};
    BrixUtils::ShuffleList(v);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);

  int arr[] = {1, 2, 3, 4, 5, 6, 7};
  BrixUtils::ShuffleArray(std::span<int>(arr));
  // Sorting removes the random order, so this part checks just that no element was lost or
  // doubled.
  std::sort(std::begin(arr), std::end(arr));
  EXPECT_THAT(arr, testing::ElementsAre(1, 2, 3, 4, 5, 6, 7));
}

// Arrays have to match in length and order, while dictionaries are compared by their keys alone
// and may be of different map types.
TEST(BrixUtilsCollections, ArrayAndDictionaryComparisons) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(BrixUtils::IsArraySame(V{}, V{}));
  EXPECT_TRUE(BrixUtils::IsArraySame(V{"a", "b"}, V{"a", "b"}));
  EXPECT_FALSE(BrixUtils::IsArraySame(V{"a", "b"}, V{"b", "a"}));
  EXPECT_FALSE(BrixUtils::IsArraySame(V{"a"}, V{"a", "b"}));

  V raw{"x", "y"};
  V copy = BrixUtils::CloneArray(raw);
  // Changing the clone must not reach the source, which shows that the elements were copied.
  copy[0] = "z";
  EXPECT_EQ(raw[0], "x");

  std::map<std::string, int> a{{"k1", 1}, {"k2", 2}};
  std::unordered_map<std::string, int> b{{"k2", 20}, {"k1", 10}};
  std::map<std::string, int> c{{"k1", 1}, {"k3", 2}};
  std::map<std::string, int> d{{"k1", 1}};
  EXPECT_TRUE(BrixUtils::IsDictSameKey(a, b));  // values differ
  EXPECT_FALSE(BrixUtils::IsDictSameKey(a, c));
  // Checked in both directions, because a one-way search would accept a dictionary whose keys are
  // all found in a larger one.
  EXPECT_FALSE(BrixUtils::IsDictSameKey(a, d));
  EXPECT_FALSE(BrixUtils::IsDictSameKey(d, a));
}

}  // namespace brix
