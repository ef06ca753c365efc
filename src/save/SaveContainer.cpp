#include "save/SaveContainer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "save/SaveFileStore.h"

namespace brix::save_container {
namespace {

constexpr char kMagic[4] = {'B', 'X', 'S', 'V'};
constexpr uint8_t kSingleVersion = 1, kJournalVersion = 2;
constexpr size_t kSaltAt = 9, kFileIdAt = 25;
constexpr size_t kNonceSize = 12, kTagSize = 16, kFileIdSize = 16;
// Version 1: the nonce and the tag follow the salt, then the cipher text of the whole content.
constexpr size_t kSingleNonceAt = 25, kSingleTagAt = 37;
// A record: length of the cipher text, its complement, nonce, tag, cipher text.
constexpr size_t kRecordNonceAt = 8, kRecordTagAt = 20;
// The first byte of the base record's plaintext; appended records start with another.
constexpr char kBaseKind = 0;
// A damaged count must not make a read spin for minutes; the tag check rejects the file anyway.
constexpr uint32_t kMaxIterations = 10'000'000;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

uint32_t ReadU32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

// Least significant byte first, whatever the host's byte order: 600000 is 0x000927C0 and is stored
// as C0 27 09 00.
void WriteU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

const uint8_t* U8(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
uint8_t* U8(char* p) { return reinterpret_cast<uint8_t*>(p); }

bool StartsLikeContainer(std::string_view bytes) {
  return bytes.size() >= kFileIdAt && std::memcmp(bytes.data(), kMagic, 4) == 0 &&
         (static_cast<uint8_t>(bytes[4]) == kSingleVersion ||
          static_cast<uint8_t>(bytes[4]) == kJournalVersion);
}

void Random(uint8_t* out, size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw SaveError("no random bytes available");
}

[[noreturn]] void Damaged(const std::string& path, const std::string& why) {
  throw SaveDamagedError("cannot open save file '" + path + "': " + why);
}

// The additional authenticated data of a record: the file's header, the record's number and its
// length, so that a record only opens in its own place of its own file.
struct RecordAad {
  std::string_view header;
  char tail[12];
  RecordAad(std::string_view h, uint64_t number, const char* lengthField) : header(h) {
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
    std::memcpy(tail + 8, lengthField, 4);
  }
};

// Decrypts with a key already set in `ctx`, the additional data in two parts; false when the tag
// does not check.
bool Decrypt(EVP_CIPHER_CTX* ctx, const char* nonce, std::string_view aad, std::string_view aadTail,
             std::string_view cipher, const char* tag, std::string& plain) {
  plain.resize(cipher.size());
  int n = 0;
  return EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, U8(nonce)) == 1 &&
         EVP_DecryptUpdate(ctx, nullptr, &n, U8(aad.data()), static_cast<int>(aad.size())) == 1 &&
         (aadTail.empty() ||
          EVP_DecryptUpdate(ctx, nullptr, &n, U8(aadTail.data()), static_cast<int>(aadTail.size())) == 1) &&
         EVP_DecryptUpdate(ctx, U8(plain.data()), &n, U8(cipher.data()), static_cast<int>(cipher.size())) ==
             1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<char*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(ctx, U8(plain.data()) + n, &n) == 1;
}
bool Decrypt(EVP_CIPHER_CTX* ctx, const char* nonce, const RecordAad& aad, std::string_view cipher,
             const char* tag, std::string& plain) {
  return Decrypt(ctx, nonce, aad.header, std::string_view(aad.tail, sizeof aad.tail), cipher, tag, plain);
}

void Encrypt(const SaveSettings::Key& key, const char* nonce, const RecordAad& aad, std::string_view plain,
             char* cipherOut, char* tagOut) {
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, tail = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), U8(nonce)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, U8(aad.header.data()),
                              static_cast<int>(aad.header.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &n, U8(aad.tail), sizeof aad.tail) == 1 &&
            EVP_EncryptUpdate(ctx.get(), U8(cipherOut), &n, U8(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), U8(cipherOut) + n, &tail) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tagOut) == 1;
  if (!ok) throw SaveError("AES-GCM encryption failed");
}

struct KeyedCtx {
  CipherCtx ctx{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
  explicit KeyedCtx(const SaveSettings::Key& key) {
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1)
      throw SaveError("AES-GCM is not available");
  }
};

void OpenSingle(std::string_view bytes, const SaveSettings& settings, const std::string& path, Opened& out) {
  if (bytes.size() < kHeaderSize) Damaged(path, "the file is cut");
  SaveSettings::Key key = settings.KeyFor(out.salt, out.iterations);
  KeyedCtx k(key);
  OPENSSL_cleanse(key.data(), key.size());
  const bool ok = Decrypt(k.ctx.get(), bytes.data() + kSingleNonceAt, bytes.substr(0, kSingleTagAt), {},
                          bytes.substr(kHeaderSize), bytes.data() + kSingleTagAt, out.plain);
  if (!ok) Damaged(path, "wrong password or damaged file");
  out.baseEnd = out.goodEnd = bytes.size();
}

bool AllZero(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == 0; });
}

// Whether the record at the start of `rest` opens under one of the next few numbers after
// `number`, as a good record does when records before it went missing.
bool OpensLater(EVP_CIPHER_CTX* ctx, std::string_view header, uint64_t number, std::string_view rest,
                uint32_t length) {
  std::string plain;
  for (uint64_t later = number + 1; later <= number + 16; ++later)
    if (Decrypt(ctx, rest.data() + kRecordNonceAt, RecordAad(header, later, rest.data()),
                rest.substr(kRecordOverhead, length), rest.data() + kRecordTagAt, plain))
      return true;
  return false;
}

void OpenJournal(std::string_view bytes, const SaveSettings& settings, const std::string& path, Opened& out) {
  if (bytes.size() < kJournalHeaderSize) Damaged(path, "the file is cut");
  out.header.assign(bytes.substr(0, kJournalHeaderSize));
  SaveSettings::Key key = settings.KeyFor(out.salt, out.iterations);
  KeyedCtx k(key);
  OPENSSL_cleanse(key.data(), key.size());

  size_t at = kJournalHeaderSize;
  std::string plain;
  for (uint64_t number = 0;; ++number) {
    // The base was renamed into place whole; only an appended record can have been cut short.
    const bool mayBeTorn = number > 0;
    const std::string_view rest = bytes.substr(at);
    if (rest.empty()) {
      if (number == 0) Damaged(path, "the file is cut");
      break;
    }
    // A record cut inside its framing is torn; so is one whose length did not reach the disk
    // while the file system extended the file with zeros (nothing but zeros after its framing).
    if (rest.size() < kRecordOverhead) {
      if (mayBeTorn) break;
      Damaged(path, "the file is cut");
    }
    const uint32_t length = ReadU32(rest.data());
    if (ReadU32(rest.data() + 4) != ~length) {
      if (mayBeTorn && AllZero(rest.substr(kRecordOverhead))) break;
      Damaged(path, "a damaged record");
    }
    if (rest.size() - kRecordOverhead < length) {
      if (mayBeTorn) break;
      Damaged(path, "the file is cut");
    }
    const RecordAad aad(out.header, number, rest.data());
    const bool ok = Decrypt(k.ctx.get(), rest.data() + kRecordNonceAt, aad,
                            rest.substr(kRecordOverhead, length), rest.data() + kRecordTagAt, plain);
    const size_t end = at + kRecordOverhead + length;
    if (!ok) {
      // A last record whose bytes did not all reach the disk; anything earlier is damage, and so
      // is a last record that is whole but has lost its place (records before it left out).
      if (mayBeTorn && end == bytes.size() && !OpensLater(k.ctx.get(), out.header, number, rest, length))
        break;
      Damaged(path, "wrong password or damaged file");
    }
    if (number == 0) {
      if (plain.empty() || plain[0] != kBaseKind) Damaged(path, "a damaged record");
      out.plain.assign(plain, 1);
      out.baseEnd = end;
    } else {
      if (plain.empty() || plain[0] == kBaseKind) Damaged(path, "a damaged record");
      out.records.push_back(plain);
    }
    out.goodEnd = at = end;
  }
}

}  // namespace

std::optional<SaveSettings::Salt> PeekSalt(std::string_view bytes) {
  if (!StartsLikeContainer(bytes)) return std::nullopt;
  SaveSettings::Salt salt;
  std::memcpy(salt.data(), bytes.data() + kSaltAt, salt.size());
  return salt;
}

// Applies the same limits to the iteration count as Open, so a key is not derived ahead for a
// header that Open would refuse.
std::optional<std::pair<SaveSettings::Salt, uint32_t>> PeekKeyParameters(std::string_view bytes) {
  auto salt = PeekSalt(bytes);
  if (!salt) return std::nullopt;
  const uint32_t iterations = ReadU32(bytes.data() + 5);
  if (iterations == 0 || iterations > kMaxIterations) return std::nullopt;
  return std::pair(*salt, iterations);
}

Opened Open(std::string_view bytes, const SaveSettings& settings, const std::string& path) {
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) Damaged(path, "not a save file");
  const uint8_t version = static_cast<uint8_t>(bytes[4]);
  if (version != kSingleVersion && version != kJournalVersion)
    throw SaveDamagedError("'" + path + "' has save format version " + std::to_string(version) +
                           ", this build reads versions 1 and 2");
  if (bytes.size() < kFileIdAt) Damaged(path, "the file is cut");
  Opened out;
  out.version = version;
  out.iterations = ReadU32(bytes.data() + 5);
  if (out.iterations == 0 || out.iterations > kMaxIterations) Damaged(path, "a damaged header");
  std::memcpy(out.salt.data(), bytes.data() + kSaltAt, out.salt.size());
  if (version == kSingleVersion)
    OpenSingle(bytes, settings, path, out);
  else
    OpenJournal(bytes, settings, path, out);
  return out;
}

std::string Seal(std::string_view plain, const SaveSettings& settings,
                 const std::optional<SaveSettings::Salt>& salt) {
  std::string header(kJournalHeaderSize, '\0');
  std::memcpy(header.data(), kMagic, 4);
  header[4] = static_cast<char>(kJournalVersion);
  WriteU32(header.data() + 5, kIterations);
  SaveSettings::Salt s;
  if (salt)
    s = *salt;
  else if (auto fresh = settings.TakeFreshSalt())
    s = *fresh;  // its key was derived ahead
  else
    Random(s.data(), s.size());
  std::memcpy(header.data() + kSaltAt, s.data(), s.size());
  // Every file written whole gets its own id, so records of an earlier one never fit it.
  Random(U8(header.data() + kFileIdAt), kFileIdSize);
  std::string base;
  base.reserve(plain.size() + 1);
  base.push_back(kBaseKind);
  base.append(plain);
  return header + SealRecord(header, 0, base, settings);
}

std::string SealRecord(std::string_view header, uint64_t number, std::string_view plain,
                       const SaveSettings& settings) {
  if (plain.size() > 0xFFFFFFF0u)
    throw SaveError("a save record of " + std::to_string(plain.size()) + " bytes");
  const uint32_t length = static_cast<uint32_t>(plain.size());
  std::string out(kRecordOverhead + plain.size(), '\0');
  WriteU32(out.data(), length);
  WriteU32(out.data() + 4, ~length);
  Random(U8(out.data() + kRecordNonceAt), kNonceSize);
  SaveSettings::Salt salt;
  std::memcpy(salt.data(), header.data() + kSaltAt, salt.size());
  SaveSettings::Key key = settings.KeyFor(salt, ReadU32(header.data() + 5));
  try {
    Encrypt(key, out.data() + kRecordNonceAt, RecordAad(header, number, out.data()), plain,
            out.data() + kRecordOverhead, out.data() + kRecordTagAt);
  } catch (...) {
    OPENSSL_cleanse(key.data(), key.size());
    throw;
  }
  OPENSSL_cleanse(key.data(), key.size());
  return out;
}

}  // namespace brix::save_container
