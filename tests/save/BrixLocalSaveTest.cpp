#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "SaveTestSupport.h"
#include "engine/TestApp.h"
#include "save/BrixLocalSave.h"
#include "save/SaveContainer.h"

using brix::BrixLocalSave;
using engine::LogLevel;
using savetest::PlayerRecord;
using Lines = std::vector<std::pair<LogLevel, std::string>>;

namespace {

struct BrixLocalSaveTest : ::testing::Test {
  engine::TestApp app;
  savetest::LogLines log;
  BrixLocalSaveTest() { BrixLocalSave::Init(true, "pw-one", "_data"); }
  ~BrixLocalSaveTest() override { engine::FileFaults::Clear(); }

  // True only if exactly one line was logged, at this level and starting with the prefix. The rest
  // of an error text is left open.
  bool OnlyLine(LogLevel level, const std::string& prefix) {
    return log.lines.size() == 1 && log.lines[0].first == level && log.lines[0].second.rfind(prefix, 0) == 0;
  }
};

}  // namespace

// A relative name is joined to the app's data folder, folders included, and an absolute path is
// taken as it is.
TEST_F(BrixLocalSaveTest, PathJoinsTheDataFolderUnlessAbsolute) {
  EXPECT_EQ(BrixLocalSave::PATH(), app.dataPath() + "/_data");
  BrixLocalSave::Init(false, "pw", "sub/slot1");
  EXPECT_EQ(BrixLocalSave::PATH(), app.dataPath() + "/sub/slot1");
  std::string abs = app.root() + "/elsewhere";
  BrixLocalSave::Init(false, "pw", abs);
  EXPECT_EQ(BrixLocalSave::PATH(), abs);
}

// A missing key counts as normal: it logs at Info level and gives the type's empty value, which is
// "", 0, nullptr or nullopt here.
TEST_F(BrixLocalSaveTest, MissingKeyGivesTheDefaultAndTwoInfoLines) {
  EXPECT_EQ(BrixLocalSave::Load<std::string>("never"), "");
  EXPECT_EQ(log.lines, (Lines{{LogLevel::Info, "LocalSave 加载数据: never, Path: " + BrixLocalSave::PATH()},
                              {LogLevel::Info, "WARNING: BrixLocalSave Key 不存在: never"}}));
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("never"), 0);
  EXPECT_EQ(BrixLocalSave::Load<std::shared_ptr<PlayerRecord>>("never"), nullptr);
  EXPECT_EQ(BrixLocalSave::Load<std::optional<std::string>>("never"), std::nullopt);
  // The form with a path skips the first line.
  log.Clear();
  EXPECT_EQ(BrixLocalSave::Load<double>("never", app.dataPath() + "/other"), 0.0);
  EXPECT_EQ(log.lines, (Lines{{LogLevel::Info, "WARNING: BrixLocalSave Key 不存在: never"}}));
}

// Saving one key must keep the others in the file, and the same key in another file is
// independent: gold is 3400 in the default file and 1 in the other.
TEST_F(BrixLocalSaveTest, SavedValuesLoadBackAndLeaveOtherKeys) {
  PlayerRecord rec{"Lin", 40, {1, 2}};
  BrixLocalSave::Save("name", "小林");
  BrixLocalSave::Save<int32_t>("gold", 3400);
  BrixLocalSave::Save("player", rec);
  BrixLocalSave::Save<std::string>("name", "小李");
  std::string other = app.dataPath() + "/other.sav";
  BrixLocalSave::Save<int32_t>("gold", 1, other);

  EXPECT_EQ(BrixLocalSave::Load<std::string>("name"), "小李");
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("gold"), 3400);
  EXPECT_EQ(BrixLocalSave::Load<PlayerRecord>("player"), rec);
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("gold", other), 1);
  EXPECT_TRUE(BrixLocalSave::HasKey("player"));
  BrixLocalSave::Remove("player");
  EXPECT_FALSE(BrixLocalSave::HasKey("player"));
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("gold"), 3400);
  // Load and Save only log their failures, so an error line here would reveal one that the values
  // above did not.
  for (const auto& [level, line] : log.lines) EXPECT_EQ(level, LogLevel::Info) << line;
}

namespace {

struct DamageCase {
  const char* name;
  // Damages the file at `path` (saved under "pw-one"); returns the password of the next start.
  std::function<std::string(const std::string& path)> damage;
};

std::vector<DamageCase> DamageCases() {
  return {
      {"cut",
       [](const std::string& p) {
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
         return "pw-one";
       }},
      {"a flipped byte",
       [](const std::string& p) {
         savetest::FlipByte(p, 60);
         return "pw-one";
       }},
      {"another password", [](const std::string&) { return "pw-two"; }},
      {"a folder in its place",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directories(p + "/inside");
         return "pw-one";
       }},
      {"too big",
       [](const std::string& p) {
         std::filesystem::resize_file(p, brix::SaveFileStore::MaxFileSize() + 1);  // sparse
         return "pw-one";
       }},
  };
}

}  // namespace

// A save file that cannot be opened is kept beside it and the game goes on with a fresh store;
// the next start finds the fresh store and no damage.
TEST_F(BrixLocalSaveTest, AnUnopenableFileIsKeptAsideAndAFreshStoreStarts) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.name);
    BrixLocalSave::Init(true, "pw-one", std::string("slot-") + c.name);
    const std::string path = BrixLocalSave::PATH();
    BrixLocalSave::Save<std::string>("k", "v");
    BrixLocalSave::Save<int32_t>("gold", 30);
    const std::string password = c.damage(path);
    const bool folder = std::filesystem::is_directory(path);
    const std::string damaged = folder ? std::string() : savetest::Bytes(path);
    std::vector<std::vector<std::string>> told;
    BrixLocalSave::SetDamagedSaveHandler(
        [&](const std::string& p, const std::string& keptAs, const std::string& reason) {
          told.push_back({p, keptAs, reason});
        });

    // The next start: the first save finds the damage, and it and all later calls work.
    brix::SaveFileStore::ForgetFiles();
    BrixLocalSave::Init(true, password, std::string("slot-") + c.name);
    log.Clear();
    BrixLocalSave::Save<std::string>("after", "saved");
    EXPECT_EQ(BrixLocalSave::Load<std::string>("after"), "saved");
    EXPECT_EQ(BrixLocalSave::Load<std::string>("k"), "");
    EXPECT_FALSE(BrixLocalSave::HasKey("gold"));

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0][0], path);
    const std::string kept = told[0][1];
    EXPECT_EQ(kept.rfind(path + ".damaged-", 0), 0u) << kept;
    EXPECT_NE(told[0][2].find("cannot open save file '" + path + "'"), std::string::npos) << told[0][2];
    if (folder)
      EXPECT_TRUE(std::filesystem::exists(kept + "/inside"));
    else
      EXPECT_EQ(savetest::Bytes(kept), damaged) << "the damaged file is kept as it was";
    size_t errors = 0;
    for (const auto& [level, line] : log.lines) {
      if (level != LogLevel::Error) continue;
      ++errors;
      EXPECT_EQ(line, "BrixLocalSave: " + told[0][2] + "; the file is kept as " + kept +
                          " and a fresh store starts");
    }
    EXPECT_EQ(errors, 1u);

    // And the start after that.
    brix::SaveFileStore::ForgetFiles();
    BrixLocalSave::Init(true, password, std::string("slot-") + c.name);
    log.Clear();
    EXPECT_EQ(BrixLocalSave::Load<std::string>("after"), "saved");
    EXPECT_EQ(told.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(kept));
    for (const auto& [level, line] : log.lines) EXPECT_EQ(level, LogLevel::Info) << line;
    BrixLocalSave::SetDamagedSaveHandler(nullptr);
  }
}

TEST_F(BrixLocalSaveTest, DamageFoundBeforeTheHandlerIsToldWhenItIsSet) {
  BrixLocalSave::Save<std::string>("k", "v");
  savetest::FlipByte(BrixLocalSave::PATH(), 0);
  brix::SaveFileStore::ForgetFiles();
  EXPECT_EQ(BrixLocalSave::Load<std::string>("k"), "");
  BrixLocalSave::Remove("k");
  int calls = 0;
  BrixLocalSave::SetDamagedSaveHandler([&](const std::string& p, const std::string&, const std::string&) {
    EXPECT_EQ(p, BrixLocalSave::PATH());
    ++calls;
    throw std::runtime_error("handler trouble");
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "BrixLocalSave damaged-save handler failed: runtime_error: handler trouble"));
  BrixLocalSave::SetDamagedSaveHandler(nullptr);
}

// With a folder in the way that cannot even be moved, each save fails quickly: no password is
// stretched for it, and once the folder can move, one new file takes every later save.
TEST_F(BrixLocalSaveTest, AFolderInThePlaceCostsNoKeyDerivationPerSave) {
  BrixLocalSave::saveSettings = std::make_shared<brix::SaveSettings>("pw-one");
  std::filesystem::create_directories(BrixLocalSave::PATH() + "/inside");
  const uint64_t before = brix::SaveSettings::Derivations();
  engine::FileFaults::FailAt(1, true);
  for (int i = 0; i < 20; ++i) BrixLocalSave::Save<int32_t>("frame", i);
  engine::FileFaults::Clear();
  EXPECT_EQ(brix::SaveSettings::Derivations(), before);
  EXPECT_TRUE(log.HasPrefix(LogLevel::Error, "BrixLocalSave: cannot open save file '" +
                                                 BrixLocalSave::PATH() +
                                                 "': a folder is in its place; it cannot be moved aside: "));
  for (int i = 0; i < 20; ++i) BrixLocalSave::Save<int32_t>("frame", i);
  EXPECT_EQ(brix::SaveSettings::Derivations(), before + 1);
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("frame"), 19);
}

// The value is an int32_t and is asked for as a string. The store must not convert it, and the
// message names the key.
TEST_F(BrixLocalSaveTest, ValueOfAnotherTypeGivesTheDefaultAndTheErrorLine) {
  BrixLocalSave::Save<int32_t>("n", 5);
  log.Clear();
  EXPECT_EQ(BrixLocalSave::Load<std::string>("n", BrixLocalSave::PATH()), "");
  EXPECT_TRUE(OnlyLine(LogLevel::Error, "BrixLocalSave Load Exception: SaveError: key 'n'"));
}

// The first argument of Init does not turn encryption off.
TEST_F(BrixLocalSaveTest, InitWithoutTheFlagStillEncrypts) {
  BrixLocalSave::Init(false, "pw", "_plain");
  BrixLocalSave::Save<std::string>("visible", "PLAINTEXT-MARKER");
  BrixLocalSave::SaveRawString("RAW-PLAINTEXT-MARKER");
  // The raw text contains this marker as well, so the search would find it in a file that was not
  // encrypted.
  EXPECT_EQ(savetest::Bytes(BrixLocalSave::PATH()).find("PLAINTEXT-MARKER"), std::string::npos);
  EXPECT_EQ(BrixLocalSave::LoadRawString(), "RAW-PLAINTEXT-MARKER");
}

// Raw content and keyed values share the file, so a raw write loses all keys saved before.
TEST_F(BrixLocalSaveTest, RawWritesReplaceTheWholeFile) {
  BrixLocalSave::Save<int32_t>("gold", 3);
  BrixLocalSave::SaveRawString("整个文件");
  EXPECT_EQ(BrixLocalSave::LoadRawString(), "整个文件");
  EXPECT_EQ(BrixLocalSave::Load<int32_t>("gold"), 0) << "the raw write dropped the keys";

  // Zeros inside and at the end would show a length cut short by treating the bytes as text.
  BrixLocalSave::Bytes bytes{0, 1, 2, 255, 0};
  BrixLocalSave::SaveRawBytes(bytes);
  EXPECT_EQ(BrixLocalSave::LoadRawBytes(), bytes);

  // The WithKeyAndFile forms use their own password and file and change neither setting.
  auto settingsBefore = BrixLocalSave::saveSettings;
  // The arguments are content, file, password, in that order.
  BrixLocalSave::SaveRawStringWithKeyAndFile("slot text", "slot2", "slot-pw");
  BrixLocalSave::SaveRawBytesWithkeyAndFile(bytes, "slot3", "slot-pw");
  EXPECT_EQ(BrixLocalSave::saveSettings, settingsBefore);
  EXPECT_EQ(BrixLocalSave::PATH(), app.dataPath() + "/_data");
  // The default file still holds the earlier bytes, so the writes to slot2 and slot3 did not touch
  // it.
  EXPECT_EQ(BrixLocalSave::LoadRawBytes(), bytes);
  BrixLocalSave::Init(true, "slot-pw", "slot2");
  EXPECT_EQ(BrixLocalSave::LoadRawString(), "slot text");
  BrixLocalSave::Init(true, "slot-pw", "slot3");
  EXPECT_EQ(BrixLocalSave::LoadRawBytes(), bytes);
  BrixLocalSave::Init(true, "wrong", "slot3");
  // Unlike Load, the raw forms pass the error on to the caller.
  EXPECT_THROW(BrixLocalSave::LoadRawBytes(), brix::SaveError);
}

TEST_F(BrixLocalSaveTest, RemoveAndDeleteData) {
  BrixLocalSave::Remove("absent");  // no file yet
  BrixLocalSave::Save<int32_t>("a", 1);
  BrixLocalSave::Remove("absent");
  engine::FileFaults::FailAt(1, true);
  BrixLocalSave::Remove("a");  // the file cannot be changed: swallowed
  engine::FileFaults::Clear();
  EXPECT_TRUE(log.lines.empty());

  EXPECT_EQ(BrixLocalSave::Load<int32_t>("a"), 1);
  BrixLocalSave::DeleteData();
  EXPECT_FALSE(std::filesystem::exists(BrixLocalSave::PATH()));
  EXPECT_FALSE(BrixLocalSave::HasKey("a"));
  EXPECT_THROW(BrixLocalSave::LoadRawString(), engine::IoError);
}

TEST_F(BrixLocalSaveTest, BeforeInitTheStoreDefaultsApply) {
  // The fixture has already called Init, so clearing the static pointer brings back the state
  // before it.
  BrixLocalSave::saveSettings = nullptr;
  BrixLocalSave::Save<std::string>("early", "PLAINTEXT-MARKER");
  EXPECT_EQ(BrixLocalSave::Load<std::string>("early"), "PLAINTEXT-MARKER");
  // Even without settings, the text must not appear readable in the file.
  EXPECT_EQ(savetest::Bytes(BrixLocalSave::PATH()).find("PLAINTEXT-MARKER"), std::string::npos);
  // What was saved before Init is not readable under Init's password.
  BrixLocalSave::Init(true, "pw-one", "_data");
  EXPECT_EQ(BrixLocalSave::Load<std::string>("early"), "");
}

// These two functions bypass the encrypted store: the bytes on disk equal the bytes passed in, and
// the path is relative to the data folder.
TEST_F(BrixLocalSaveTest, PersistentPathFilesArePlainBytes) {
  EXPECT_EQ(BrixLocalSave::LoadBytesFromPersistentPath("nothing.bin"), std::nullopt);
  EXPECT_EQ(log.lines, (Lines{{LogLevel::Info, "尝试加载数据: " + app.dataPath() + "/nothing.bin"}}));

  log.Clear();
  BrixLocalSave::Bytes bytes{'p', 'l', 0, 'a', 'i', 'n'};
  BrixLocalSave::WriteBytesToPersistentPath("dir/plain.bin", bytes);
  std::string full = app.dataPath() + "/dir/plain.bin";
  EXPECT_EQ(engine::ReadFileBytes(full), bytes);
  EXPECT_EQ(BrixLocalSave::LoadBytesFromPersistentPath("dir/plain.bin"), bytes);
  EXPECT_EQ(log.lines, (Lines{{LogLevel::Info, "保存数据: " + full},
                              {LogLevel::Info, "尝试加载数据: " + full},
                              {LogLevel::Info, "数据加载完成: data is null: False"}}));

  BrixLocalSave::WriteBytesToPersistentPath("empty.bin", {});
  log.Clear();
  // An empty file gives empty bytes, not nullopt, which is kept for a missing file. The log line
  // does not make that difference and says True for null here.
  EXPECT_EQ(BrixLocalSave::LoadBytesFromPersistentPath("empty.bin"), BrixLocalSave::Bytes{});
  EXPECT_EQ(log.lines.back().second, "数据加载完成: data is null: True");

  // A folder in the way of the write reaches the caller.
  std::filesystem::create_directories(app.dataPath() + "/taken");
  EXPECT_THROW(BrixLocalSave::WriteBytesToPersistentPath("taken", bytes), engine::IoError);
}

// Init starts stretching the password at once; what it prepares must open and seal files exactly
// as a key derived on demand does.
TEST_F(BrixLocalSaveTest, KeyDerivedAheadWorksLikeOneDerivedOnDemand) {
  // A new file takes the salt prepared ahead; a second new file gets a salt of its own.
  BrixLocalSave::Save<std::string>("k", "v");
  const std::string other = app.dataPath() + "/second";
  BrixLocalSave::Save<std::string>("k", "w", other);
  // PeekSalt takes only the file's bytes and no password, so the salt can be read before a key
  // exists.
  const auto salt = brix::save_container::PeekSalt(savetest::Bytes(BrixLocalSave::PATH()));
  ASSERT_TRUE(salt);
  // The salt prepared by Init may serve only one new file; using it again would give both files
  // the same key under this password.
  EXPECT_NE(salt, brix::save_container::PeekSalt(savetest::Bytes(other)));
  // Fresh settings that never went through Init have no key prepared. Opening the file with them
  // proves that the prepared key equals one derived from the password and the file's salt.
  brix::SaveSettings onDemand{"pw-one"};
  EXPECT_EQ(brix::SaveFileStore::Load<std::string>("k", BrixLocalSave::PATH(), &onDemand), "v");

  // An existing file: its own salt is stretched ahead.
  BrixLocalSave::Init(true, "pw-one", "_data");
  EXPECT_EQ(BrixLocalSave::Load<std::string>("k"), "v");
  // Settings replaced before their key was asked for.
  BrixLocalSave::Init(true, "pw-x", "_data");
  // The second Init follows at once, so work started for pw-x must neither disturb nor be taken
  // for the key of pw-one.
  BrixLocalSave::Init(true, "pw-one", "_data");
  EXPECT_EQ(BrixLocalSave::Load<std::string>("k"), "v");
}
