// The save file as a journal: a change is a record appended to the file, records cut short by a
// crash are dropped at the next start, damage before them is never taken for that, the file is
// written anew when its records outgrow it, and files of the older single-record layout still open.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <filesystem>

#include "SaveTestSupport.h"
#include "engine/TestApp.h"
#include "save/SaveFileStore.h"

using brix::SaveDamagedError;
using brix::SaveError;
using brix::SaveFileStore;
using brix::SaveSettings;
namespace fs = std::filesystem;

namespace {

struct SaveJournalTest : ::testing::Test {
  engine::TestApp app;
  std::string path = app.dataPath() + "/store";
  SaveSettings settings{"secret"};
  ~SaveJournalTest() override {
    engine::FileFaults::Clear();
    SaveFileStore::SetMaxFileSize(uint64_t{64} << 20);
    SaveFileStore::ForgetFiles();
  }

  std::string Get(const std::string& key) {
    return SaveFileStore::TryLoad<std::string>(key, path, &settings).value_or("<none>");
  }
  void Set(const std::string& key, const std::string& value) {
    SaveFileStore::Save<std::string>(key, value, path, &settings);
  }
  // The next start of the program: nothing known of the file beyond what is on the disk.
  static void NextStart() { SaveFileStore::ForgetFiles(); }
};

void PutField(std::string& out, std::string_view f) {
  const uint32_t n = static_cast<uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(f);
}

// A file as builds before the journal wrote them: one AES-256-GCM seal of the whole content after
// a 53-byte header (magic, version 1, rounds, salt, nonce, tag over bytes 0-36).
std::string SingleRecordFile(const std::string& password, const std::string& content) {
  std::string out(53 + content.size(), '\0');
  std::memcpy(out.data(), "BXSV", 4);
  out[4] = 1;
  out[5] = 1;  // one round of PBKDF2, to keep the test quick
  std::memset(out.data() + 9, 7, 16);
  std::memset(out.data() + 25, 9, 12);
  unsigned char key[32];
  auto* u = reinterpret_cast<unsigned char*>(out.data());
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), u + 9, 16, 1, EVP_sha256(), 32, key);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, u + 25);
  EVP_EncryptUpdate(ctx, nullptr, &n, u, 37);
  EVP_EncryptUpdate(ctx, u + 53, &n, reinterpret_cast<const unsigned char*>(content.data()),
                    static_cast<int>(content.size()));
  EVP_EncryptFinal_ex(ctx, u + 53 + n, &n);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, u + 37);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

}  // namespace

TEST_F(SaveJournalTest, AChangeIsOneRecordAfterWhatWasWritten) {
  for (int i = 0; i < 200; ++i) Set("key-" + std::to_string(i), "value of entry " + std::to_string(i));
  const std::string before = savetest::Bytes(path);
  Set("key-100", "changed");
  const std::string after = savetest::Bytes(path);
  EXPECT_EQ(after.substr(0, before.size()), before) << "the file was rewritten for one key";
  EXPECT_LT(after.size() - before.size(), 80u) << "one record: framing, key, type and value";
  EXPECT_TRUE(SaveFileStore::DeleteKey("key-7", path, &settings));

  NextStart();
  EXPECT_EQ(Get("key-100"), "changed");
  EXPECT_EQ(Get("key-7"), "<none>");
  EXPECT_EQ(Get("key-199"), "value of entry 199");
  // The whole content reads in first-saved order, as one keyed content.
  const std::string raw = SaveFileStore::ReadRaw(path, &settings);
  EXPECT_EQ(raw.rfind("BXKV", 0), 0u);
  EXPECT_LT(raw.find("key-0"), raw.find("key-100"));
  EXPECT_EQ(raw.find(std::string("key-7\x06", 6)), std::string::npos);
}

TEST_F(SaveJournalTest, RecordsOutgrowingTheFileAreFoldedIntoANewOne) {
  for (int i = 0; i < 10; ++i) Set("key-" + std::to_string(i), std::to_string(i));
  const std::string value(250, 'v');
  size_t largest = 0;
  for (int i = 0; i < 1000; ++i) {
    Set("busy", value + std::to_string(i));
    largest = std::max<size_t>(largest, fs::file_size(path));
  }
  // Records may take 2 KiB (or an eighth of the live data) before the file is written anew.
  EXPECT_LT(largest, 6u * 1024);
  EXPECT_LT(fs::file_size(path), largest);
  NextStart();
  EXPECT_EQ(Get("busy"), value + "999");
  EXPECT_EQ(Get("key-9"), "9");
}

TEST_F(SaveJournalTest, ALastRecordCutShortIsDroppedAndTheNextChangeTakesItsPlace) {
  Set("a", "1");
  Set("b", "2");
  const size_t goodEnd = fs::file_size(path);
  Set("c", "3");
  const std::string whole = savetest::Bytes(path);
  const size_t record = whole.size() - goodEnd;
  // Cut inside the length, inside the nonce, just before the cipher text, one byte short; and
  // the same length padded with zeros, as a file system may leave it after a power cut.
  for (size_t kept : {size_t{0}, size_t{1}, size_t{8}, size_t{40}, record - 1}) {
    for (bool zeros : {false, true}) {
      if (kept == 0 && !zeros) continue;  // a file of good records only
      std::string bytes = whole.substr(0, goodEnd + kept);
      if (zeros) bytes.append(record - kept, '\0');
      // The record's random tail may end in zeros itself (one record in 256 ends in a zero byte):
      // then the padding gives the whole record back, which is no cut.
      if (bytes == whole) continue;
      engine::WriteFileAtomic(path, bytes);
      NextStart();
      savetest::LogLines log;
      EXPECT_EQ(Get("a"), "1") << kept;
      EXPECT_EQ(Get("b"), "2") << kept;
      EXPECT_EQ(Get("c"), "<none>") << kept;
      EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "save file " + path +
                                                         ": the last change was cut short when it was "
                                                         "written and is dropped"));
      Set("d", "4");
      NextStart();
      EXPECT_EQ(Get("b"), "2");
      EXPECT_EQ(Get("d"), "4");
      EXPECT_EQ(Get("c"), "<none>");
      EXPECT_EQ(fs::file_size(path), goodEnd + record) << "the new record replaced the torn one";
    }
  }
}

TEST_F(SaveJournalTest, DamageBeforeTheLastRecordIsNeverTakenForACutWrite) {
  Set("a", "1");
  const size_t baseEnd = fs::file_size(path);
  Set("b", "2");
  const size_t middleEnd = fs::file_size(path);
  Set("c", "3");
  const std::string whole = savetest::Bytes(path);

  auto expectDamaged = [&](const std::string& bytes, const char* what) {
    engine::WriteFileAtomic(path, bytes);
    NextStart();
    EXPECT_THROW(Get("a"), SaveDamagedError) << what;
  };
  for (size_t at : {baseEnd, baseEnd + 4, baseEnd + 20, baseEnd + 41, middleEnd - 1}) {
    std::string flipped = whole;
    flipped[at] ^= 0x10;
    expectDamaged(flipped, "a byte of the middle record changed");
  }
  expectDamaged(whole.substr(0, baseEnd) + whole.substr(middleEnd), "the middle record left out");
  expectDamaged(
      whole.substr(0, baseEnd) + whole.substr(middleEnd) + whole.substr(baseEnd, middleEnd - baseEnd),
      "two records swapped");
  // A record of another file under the same password does not fit this one.
  const std::string other = app.dataPath() + "/other";
  SaveFileStore::Save<std::string>("a", "1", other, &settings);
  SaveFileStore::Save<std::string>("x", "9", other, &settings);
  const std::string foreign = savetest::Bytes(other);
  const std::string foreignRecord = foreign.substr(foreign.size() - (middleEnd - baseEnd));
  expectDamaged(whole.substr(0, baseEnd) + foreignRecord + whole.substr(middleEnd), "a foreign record");
}

TEST_F(SaveJournalTest, AChangeStoppedAtAnyStepLeavesTheOldOrTheNewValue) {
  const std::string big(70 * 1024, 'b');  // writes the file anew: as big as the journal may grow
  for (const std::string& value : {std::string("new"), big}) {
    for (int64_t n = 1;; ++n) {
      SaveFileStore::DeleteFile(path);
      Set("other", "kept");
      Set("k", "old");
      engine::FileFaults::FailAt(n, true);
      bool done = true;
      try {
        Set("k", value);
      } catch (const engine::IoError&) {
        done = false;
      }
      const int64_t ops = engine::FileFaults::Count();
      engine::FileFaults::Clear();
      NextStart();
      const std::string now = Get("k");
      EXPECT_TRUE(now == "old" || now == value) << "stopped at step " << n;
      EXPECT_EQ(Get("other"), "kept") << "stopped at step " << n;
      if (done) {
        EXPECT_EQ(now, value);
      }
      if (ops < n) break;  // the change got through without reaching step n
    }
  }
}

TEST_F(SaveJournalTest, FilesOfTheSingleRecordLayoutOpenAndAreWrittenAnewOnTheirNextChange) {
  std::string content = "BXKV";
  for (const char* f : {"coins", "int32", "41", "name", "string", "\"Lin\""}) PutField(content, f);
  engine::WriteFileAtomic(path, SingleRecordFile("secret", content));
  EXPECT_EQ(SaveFileStore::Load<int32_t>("coins", path, &settings), 41);
  EXPECT_EQ(Get("name"), "Lin");
  SaveSettings wrong{"other"};
  EXPECT_THROW(SaveFileStore::KeyExists("coins", path, &wrong), SaveDamagedError);

  Set("name", "Li");
  EXPECT_EQ(savetest::Bytes(path)[4], 2) << "the change wrote the current layout";
  NextStart();
  EXPECT_EQ(SaveFileStore::Load<int32_t>("coins", path, &settings), 41);
  EXPECT_EQ(Get("name"), "Li");

  engine::WriteFileAtomic(path, SingleRecordFile("secret", "raw bytes"));
  EXPECT_EQ(SaveFileStore::ReadRaw(path, &settings), "raw bytes");
}

TEST_F(SaveJournalTest, FilesThatCannotBeOpenedAreRefusedBeforeAnyWork) {
  // A folder in the file's place: refused without stretching the password.
  fs::create_directories(path + "/inside");
  const uint64_t derived = SaveSettings::Derivations();
  for (int i = 0; i < 5; ++i) {
    EXPECT_THROW(Set("k", "v"), SaveDamagedError);
    EXPECT_THROW(Get("k"), SaveDamagedError);
  }
  EXPECT_EQ(SaveSettings::Derivations(), derived);
  fs::remove_all(path);

  // A file above the limit is refused unread, and no write makes one.
  Set("k", "v");
  SaveFileStore::SetMaxFileSize(4096);
  EXPECT_THROW(Set("big", std::string(5000, 'x')), SaveError);
  EXPECT_EQ(Get("k"), "v");
  fs::resize_file(path, 4097);
  NextStart();
  try {
    Get("k");
    ADD_FAILURE() << "read a file above the limit";
  } catch (const SaveDamagedError& e) {
    EXPECT_NE(std::string(e.what()).find("4097 bytes, more than the save store's limit of 4096"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(SaveJournalTest, TemporariesOfKilledWritesGoWhenTheStoreOpens) {
  Set("k", "v");
  const std::vector<std::string> leftovers = {"store.tmp1234_0", "store.tmp7_12"};
  const std::vector<std::string> others = {"store.tmp-notes", "store.tmp12", "other.tmp1_1",
                                           "store.damaged-x"};
  for (const auto& n : leftovers) engine::WriteFileAtomic(app.dataPath() + "/" + n, "half a file");
  for (const auto& n : others) engine::WriteFileAtomic(app.dataPath() + "/" + n, "not ours");
  NextStart();
  EXPECT_EQ(Get("k"), "v");
  for (const auto& n : leftovers) EXPECT_FALSE(fs::exists(app.dataPath() + "/" + n)) << n;
  for (const auto& n : others) EXPECT_TRUE(fs::exists(app.dataPath() + "/" + n)) << n;
}

TEST_F(SaveJournalTest, SettingAsideKeepsTheNewestFewCopies) {
  std::vector<std::string> kept;
  for (int i = 0; i < 5; ++i) {
    if (i == 2)
      fs::create_directories(path + "/sub");
    else
      engine::WriteFileAtomic(path, "copy " + std::to_string(i));
    kept.push_back(SaveFileStore::SetAside(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(kept.back().rfind(path + ".damaged-", 0), 0u) << kept.back();
  }
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(fs::exists(kept[i]), i + SaveFileStore::kMaxSetAside >= kept.size()) << kept[i];
  EXPECT_EQ(engine::ReadFileText(kept.back()), "copy 4");
  EXPECT_THROW(SaveFileStore::SetAside(path), engine::IoError) << "nothing to move";
}
