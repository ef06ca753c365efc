/*
 * Builds and opens the sealed byte layout of a save file, working on bytes in memory and leaving
 * file access to its callers. Both directions get their key from SaveSettings::KeyFor, which needs
 * the salt and iteration count that stand unencrypted in the header. Opening therefore checks the
 * header first, then derives the key, and only then decrypts. Sealing fills in the header before
 * encrypting, because the authentication tag covers it. The peek functions read header fields
 * without a key, so what they return is unauthenticated.
 */
#include "save/SaveContainer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "save/SaveFileStore.h"

namespace brix::save_container {
namespace {

constexpr char kMagic[4] = {'B', 'X', 'S', 'V'};
constexpr uint8_t kVersion = 1;
// Offsets follow from the field sizes: magic 0-3, version 4, iteration count 5-8, salt 9-24, nonce
// 25-36, tag 37-52, cipher text from 53. Moving one field shifts all later ones and kHeaderSize.
constexpr size_t kSaltAt = 9, kNonceAt = 25, kTagAt = 37;
constexpr size_t kNonceSize = 12, kTagSize = 16;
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

// The size test comes first, so callers may read any header field once this returns true.
bool LooksLikeContainer(std::string_view bytes) {
  return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

void Random(uint8_t* out, size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) throw SaveError("no random bytes available");
}

}  // namespace

std::optional<SaveSettings::Salt> PeekSalt(std::string_view bytes) {
  if (!LooksLikeContainer(bytes) || static_cast<uint8_t>(bytes[4]) != kVersion) return std::nullopt;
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
  if (!LooksLikeContainer(bytes)) throw SaveError("'" + path + "' is not a save file");
  if (static_cast<uint8_t>(bytes[4]) != kVersion)
    throw SaveError("'" + path + "' has save format version " +
                    std::to_string(static_cast<uint8_t>(bytes[4])) + ", this build reads version " +
                    std::to_string(kVersion));
  uint32_t iterations = ReadU32(bytes.data() + 5);
  if (iterations == 0 || iterations > kMaxIterations) throw SaveError("'" + path + "' has a damaged header");

  Opened out;
  std::memcpy(out.salt.data(), bytes.data() + kSaltAt, out.salt.size());
  SaveSettings::Key key = settings.KeyFor(out.salt, iterations);
  std::string_view cipher = bytes.substr(kHeaderSize);
  // GCM cipher text is exactly as long as its plain text, so no padding has to be trimmed
  // afterwards.
  out.plain.resize(cipher.size());

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0;
  // The order matters: the first kTagAt (37) bytes go in as associated data, then the cipher text,
  // then the expected tag, which the final call checks. Plain text is already in the buffer before
  // that check, so it may be returned only when every step succeeded.
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                               U8(bytes.data() + kNonceAt)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &n, U8(bytes.data()), kTagAt) == 1 &&
            EVP_DecryptUpdate(ctx.get(), U8(out.plain.data()), &n, U8(cipher.data()),
                              static_cast<int>(cipher.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize,
                                const_cast<char*>(bytes.data() + kTagAt)) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), U8(out.plain.data()) + n, &n) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) throw SaveError("cannot open save file '" + path + "': wrong password or damaged file");
  return out;
}

std::string Seal(std::string_view plain, const SaveSettings& settings,
                 const std::optional<SaveSettings::Salt>& salt) {
  std::string out(kHeaderSize + plain.size(), '\0');
  std::memcpy(out.data(), kMagic, 4);
  out[4] = static_cast<char>(kVersion);
  WriteU32(out.data() + 5, kIterations);
  SaveSettings::Salt s;
  // A caller's salt wins, which lets a rewrite reuse a remembered key. The salt prepared ahead is
  // handed out once, and random bytes are the last resort.
  if (salt)
    s = *salt;
  else if (auto fresh = settings.TakeFreshSalt())
    s = *fresh;  // its key was derived ahead
  else
    Random(s.data(), s.size());
  std::memcpy(out.data() + kSaltAt, s.data(), s.size());
  // Drawn anew even when the salt is kept: the same salt gives the same key, and GCM breaks down
  // if a nonce repeats under one key.
  Random(U8(out.data() + kNonceAt), kNonceSize);

  SaveSettings::Key key = settings.KeyFor(s, kIterations);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, tail = 0;
  // The tag is written last and lies just past the 37 authenticated bytes, since it exists only
  // after encryption has finished.
  bool ok =
      ctx &&
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), U8(out.data() + kNonceAt)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, U8(out.data()), kTagAt) == 1 &&
      EVP_EncryptUpdate(ctx.get(), U8(out.data() + kHeaderSize), &n, U8(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), U8(out.data() + kHeaderSize) + n, &tail) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kTagAt) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) throw SaveError("AES-GCM encryption failed");
  return out;
}

}  // namespace brix::save_container
