/*
 * Checks the encrypted key/value save store from outside: typed values go in through Save and must
 * come back from Load unchanged, while missing keys, mismatched types, wrong passwords and damaged
 * bytes must be reported in distinct ways. The tests share a fixture that supplies one path and
 * one password, and several compare the file's raw bytes before and after a call. Offsets into the
 * container let them damage or compare a chosen field. The last test swaps in a failing writer to
 * show that an interrupted rewrite keeps the old value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SaveTestSupport.h"
#include "engine/TestApp.h"
#include "save/SaveFileStore.h"

using brix::SaveError;
using brix::SaveFileStore;
using brix::SaveSettings;
using savetest::PlayerRecord;

namespace {

// Member order matters: path is built from app.dataPath(), so app has to be constructed first.
struct SaveFileStoreTest : ::testing::Test {
  engine::TestApp app;
  std::string path = app.dataPath() + "/store";
  SaveSettings settings{"secret"};
};

// Offsets in the container: header fields, then the base record's length, its complement, nonce,
// tag and cipher text.
constexpr size_t kVersionAt = 4, kIterationsAt = 5, kSaltAt = 9, kFileIdAt = 25, kBaseAt = 41;
// Absolute positions are 49, 61 and 81. A record appended later has the same framing from its own
// start, so its nonce is found 8 bytes and its cipher text 40 bytes past the previous end of the
// file.
constexpr size_t kNonceAt = kBaseAt + 8, kTagAt = kBaseAt + 20, kCipherAt = kBaseAt + 40;

}  // namespace

TEST_F(SaveFileStoreTest, TypedValuesLoadBackAsSaved) {
  PlayerRecord rec{"阿明", 12, {3, 5, 8}};
  SaveFileStore::Save<std::string>("name", "玩家 \"one\"\n", path, &settings);
  SaveFileStore::Save<std::string>("empty", "", path, &settings);
  SaveFileStore::Save<int32_t>("coins", -3400, path, &settings);
  // This is 2^53 + 1, which a double cannot hold. A number passed through a double on the way
  // would come back as 9007199254740992.
  SaveFileStore::Save<int64_t>("big", 9007199254740993LL, path, &settings);
  SaveFileStore::Save<double>("ratio", 0.1, path, &settings);
  SaveFileStore::Save<float>("speed", 1.25f, path, &settings);
  SaveFileStore::Save<bool>("sound", true, path, &settings);
  SaveFileStore::Save<std::vector<std::string>>("tags", {"a", "b"}, path, &settings);
  SaveFileStore::Save<brix::StringMap>("map", {{"k", "v"}}, path, &settings);
  SaveFileStore::Save("player", rec, path, &settings);

  EXPECT_EQ(SaveFileStore::Load<std::string>("name", path, &settings), "玩家 \"one\"\n");
  EXPECT_EQ(SaveFileStore::Load<std::string>("empty", path, &settings), "");
  EXPECT_EQ(SaveFileStore::Load<int32_t>("coins", path, &settings), -3400);
  EXPECT_EQ(SaveFileStore::Load<int64_t>("big", path, &settings), 9007199254740993LL);
  EXPECT_EQ(SaveFileStore::Load<double>("ratio", path, &settings), 0.1);
  EXPECT_EQ(SaveFileStore::Load<float>("speed", path, &settings), 1.25f);
  EXPECT_EQ(SaveFileStore::Load<bool>("sound", path, &settings), true);
  EXPECT_EQ(SaveFileStore::Load<std::vector<std::string>>("tags", path, &settings),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SaveFileStore::Load<brix::StringMap>("map", path, &settings), (brix::StringMap{{"k", "v"}}));
  EXPECT_EQ(SaveFileStore::Load<PlayerRecord>("player", path, &settings), rec);
  // A record saved as a plain PlayerRecord can also be loaded through a shared_ptr, so the pointer
  // does not count as another type.
  auto shared = SaveFileStore::Load<std::shared_ptr<PlayerRecord>>("player", path, &settings);
  ASSERT_TRUE(shared);
  EXPECT_EQ(*shared, rec);

  // Overwriting one key and deleting another leave the rest alone.
  SaveFileStore::Save<int32_t>("coins", 7, path, &settings);
  EXPECT_TRUE(SaveFileStore::DeleteKey("sound", path, &settings));
  // The second delete finds nothing to remove and reports false instead of throwing.
  EXPECT_FALSE(SaveFileStore::DeleteKey("sound", path, &settings));
  EXPECT_EQ(SaveFileStore::Load<int32_t>("coins", path, &settings), 7);
  EXPECT_FALSE(SaveFileStore::KeyExists("sound", path, &settings));
  EXPECT_EQ(SaveFileStore::Load<PlayerRecord>("player", path, &settings), rec);
  EXPECT_EQ(SaveFileStore::Load<std::string>("name", path, &settings), "玩家 \"one\"\n");

  // An empty optional is saved as null and loads back empty.
  SaveFileStore::Save<std::optional<std::string>>("maybe", std::nullopt, path, &settings);
  // The key must exist even though its value is null; this separates a stored empty optional from
  // a key that was never saved.
  EXPECT_TRUE(SaveFileStore::KeyExists("maybe", path, &settings));
  EXPECT_EQ(SaveFileStore::Load<std::optional<std::string>>("maybe", path, &settings), std::nullopt);
}

TEST_F(SaveFileStoreTest, MissingKeysAndFiles) {
  EXPECT_FALSE(SaveFileStore::KeyExists("a", path, &settings));
  EXPECT_EQ(SaveFileStore::TryLoad<int32_t>("a", path, &settings), std::nullopt);
  EXPECT_FALSE(SaveFileStore::DeleteKey("a", path, &settings));
  EXPECT_FALSE(std::filesystem::exists(path)) << "a read or an empty delete must not create the file";
  EXPECT_NO_THROW(SaveFileStore::DeleteFile(path));
  // Keyed calls treat an absent file as one without keys, but a raw read has no content to return
  // and throws IoError.
  EXPECT_THROW(SaveFileStore::ReadRaw(path, &settings), engine::IoError);

  SaveFileStore::Save<int32_t>("a", 1, path, &settings);
  // Load throws for an absent key, where TryLoad returns nullopt.
  EXPECT_THROW(SaveFileStore::Load<int32_t>("b", path, &settings), SaveError);
  SaveFileStore::DeleteFile(path);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveFileStoreTest, ValueOfAnotherTypeIsAnError) {
  SaveFileStore::Save<int32_t>("n", 5, path, &settings);
  SaveFileStore::Save("p", PlayerRecord{"x", 1, {}}, path, &settings);
  // A nullopt from TryLoad means the key is absent, so a type mismatch has to throw. The message
  // is caught by hand because it must name both the stored and the requested type; ADD_FAILURE
  // covers the case where nothing is thrown.
  try {
    SaveFileStore::TryLoad<std::string>("n", path, &settings);
    ADD_FAILURE() << "loaded an int32 as a string";
  } catch (const SaveError& e) {
    EXPECT_NE(std::string(e.what()).find("int32"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("string"), std::string::npos) << e.what();
  }
  // There is no numeric conversion on load: the stored 5 would fit an int64 or a float, yet both
  // requests are refused.
  EXPECT_THROW(SaveFileStore::TryLoad<int64_t>("n", path, &settings), SaveError);
  EXPECT_THROW(SaveFileStore::TryLoad<float>("n", path, &settings), SaveError);
  EXPECT_THROW(SaveFileStore::TryLoad<brix::StringMap>("p", path, &settings), SaveError);
  EXPECT_EQ(SaveFileStore::Load<int32_t>("n", path, &settings), 5);
}

TEST_F(SaveFileStoreTest, WrongPasswordOrDamageIsDetectedAndNothingIsLost) {
  SaveFileStore::Save<std::string>("k", "value", path, &settings);
  const std::string good = savetest::Bytes(path);

  SaveSettings other{"not the secret"};
  EXPECT_THROW(SaveFileStore::TryLoad<std::string>("k", path, &other), SaveError);
  EXPECT_THROW(SaveFileStore::KeyExists("k", path, &other), SaveError);
  // Null settings are a way of opening files in their own right, and they do not open one sealed
  // with a password.
  EXPECT_THROW(SaveFileStore::ReadRaw(path, nullptr), SaveError);
  // A write under the wrong password must not replace the file it cannot read.
  EXPECT_THROW(SaveFileStore::Save<std::string>("k2", "v", path, &other), SaveError);
  EXPECT_THROW(SaveFileStore::DeleteKey("k", path, &other), SaveError);
  EXPECT_EQ(savetest::Bytes(path), good);

  // Covers the first byte, the header fields, the last file id byte (25 + 15 = 40), the length and
  // its complement (41 and 45), the last nonce byte (49 + 11 = 60), the tag, and both ends of the
  // cipher text. The good bytes are restored first, so each pass has a single damaged byte.
  for (size_t at : {size_t{0}, kVersionAt, kIterationsAt, kSaltAt, kFileIdAt + 15, kBaseAt, kBaseAt + 4,
                    kNonceAt + 11, kTagAt, kCipherAt, good.size() - 1}) {
    engine::WriteFileAtomic(path, good);
    savetest::FlipByte(path, at);
    EXPECT_THROW(SaveFileStore::TryLoad<std::string>("k", path, &settings), brix::SaveDamagedError)
        << "byte " << at;
  }
  // The cuts leave 0, 40, 41 and 80 bytes, then all but one. An existing empty file is damaged,
  // unlike an absent one, and so is a bare header. The single save here wrote just the base
  // record, so none of these cuts may pass for a torn later change.
  for (size_t size : {size_t{0}, kBaseAt - 1, kBaseAt, kCipherAt - 1, good.size() - 1}) {
    engine::WriteFileAtomic(path, good.substr(0, size));
    EXPECT_THROW(SaveFileStore::ReadRaw(path, &settings), brix::SaveDamagedError) << "cut to " << size;
  }
  engine::WriteFileAtomic(path, good);
  EXPECT_EQ(SaveFileStore::Load<std::string>("k", path, &settings), "value");
}

TEST_F(SaveFileStoreTest, FileHoldsNoPlaintextAndEveryWriteHasAFreshNonce) {
  const std::string secret = "PLAINTEXT-MARKER-0123456789";
  // The vector type is spelled out because a braced list of a pointer and nullptr gives no common
  // type to deduce. The null entry shows that content is sealed even without settings.
  for (const SaveSettings* s : std::vector<const SaveSettings*>{&settings, nullptr}) {
    SaveFileStore::Save<std::string>("visible-key-name", secret, path, s);
    std::string first = savetest::Bytes(path);
    SaveFileStore::Save<std::string>("visible-key-name", secret, path, s);
    std::string second = savetest::Bytes(path);
    for (const std::string& b : {first, second}) {
      EXPECT_EQ(b.find(secret), std::string::npos);
      EXPECT_EQ(b.find("visible-key-name"), std::string::npos);
    }
    // The second save is a record after the first file: the same value seals differently.
    ASSERT_GT(second.size(), first.size());
    EXPECT_EQ(second.substr(0, first.size()), first) << "a change leaves what was written before";
    // The second record begins at first.size(), so its nonce starts 8 bytes further on. A reused
    // nonce could make equal values show as equal cipher text.
    EXPECT_NE(first.substr(kNonceAt, 12), second.substr(first.size() + 8, 12));
    EXPECT_NE(first.substr(kCipherAt), second.substr(first.size() + 40));
    EXPECT_EQ(SaveFileStore::Load<std::string>("visible-key-name", path, s), secret);
    SaveFileStore::WriteRaw(path, secret, s);
    EXPECT_EQ(savetest::Bytes(path).find(secret), std::string::npos);
    // The next pass uses other settings, which could not open a file left over from this one.
    SaveFileStore::DeleteFile(path);
  }
}

TEST_F(SaveFileStoreTest, RawContentIsTheWholeFile) {
  SaveFileStore::Save<int32_t>("a", 1, path, &settings);
  SaveFileStore::Save<std::string>("b", "two", path, &settings);

  // Copying the raw content carries the keys with it, under another password.
  SaveSettings other{"other"};
  std::string copy = app.dataPath() + "/copy";
  SaveFileStore::WriteRaw(copy, SaveFileStore::ReadRaw(path, &settings), &other);
  EXPECT_EQ(SaveFileStore::Load<std::string>("b", copy, &other), "two");

  // A raw write replaces the keys; keyed access then reports raw content, and will not destroy it.
  std::string raw("bytes\0with zero", 15);
  // The length 15 is 5 + 1 + 9. Without it the string constructor would stop at the zero byte and
  // keep just "bytes".
  SaveFileStore::WriteRaw(path, raw, &settings);
  EXPECT_EQ(SaveFileStore::ReadRaw(path, &settings), raw);
  EXPECT_THROW(SaveFileStore::KeyExists("a", path, &settings), SaveError);
  EXPECT_THROW(SaveFileStore::Save<int32_t>("a", 2, path, &settings), SaveError);
  EXPECT_EQ(SaveFileStore::ReadRaw(path, &settings), raw);

  // An empty content holds no keys.
  SaveFileStore::WriteRaw(path, "", &settings);
  // Empty content is still a sealed file, so it reads back as "", whereas a file of zero bytes is
  // reported as damaged.
  EXPECT_EQ(SaveFileStore::ReadRaw(path, &settings), "");
  EXPECT_FALSE(SaveFileStore::KeyExists("a", path, &settings));
  SaveFileStore::Save<int32_t>("a", 3, path, &settings);
  EXPECT_EQ(SaveFileStore::Load<int32_t>("a", path, &settings), 3);
}

namespace {
// Writes half of the temporary file and stops, as a crash before the rename would.
void CrashingWriter(const std::string& path, std::string_view bytes) {
  // The stream is a temporary that closes at the end of this statement, so the half is on disk
  // before the throw. The target path is never touched.
  std::ofstream(path + ".tmp-crashed", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  throw engine::IoError("power lost before the rename of '" + path + "'");
}
}  // namespace

TEST_F(SaveFileStoreTest, WriteInterruptedBeforeTheRenameLeavesThePreviousFile) {
  SaveFileStore::Save<std::string>("level", "one", path, &settings);
  SaveFileStore::SetFileWriter(&CrashingWriter);
  // A value as big as the file's journal may grow makes the store write the file anew.
  const std::string big(70 * 1024, 'x');
  EXPECT_THROW(SaveFileStore::Save<std::string>("level", big, path, &settings), engine::IoError);
  EXPECT_THROW(SaveFileStore::WriteRaw(path, "raw", &settings), engine::IoError);
  // The writer is set through a static call and would outlive this test. The checks above are
  // EXPECT, not ASSERT, so a failed one still reaches this reset.
  SaveFileStore::SetFileWriter(nullptr);

  // Neither failed write may leave its value visible to later loads, and the store must still
  // accept the next save.
  EXPECT_EQ(SaveFileStore::Load<std::string>("level", path, &settings), "one");
  SaveFileStore::Save<std::string>("level", "three", path, &settings);
  EXPECT_EQ(SaveFileStore::Load<std::string>("level", path, &settings), "three");
}
