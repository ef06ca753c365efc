/*
 * Turns text into AES cipher text and back through OpenSSL's EVP interface. The public calls that
 * encrypt or decrypt end in Run, which does one complete pass with a fresh context, and decrypted
 * bytes then go through DecodeUtf8. The CBC calls reject empty arguments and let exceptions out,
 * while the two ECB calls turn a std::exception into std::nullopt. The built-in key and IV are
 * decoded from hex on first use and shared by later calls.
 */
#include "save/ZelCrypto.h"

#include <openssl/evp.h>

#include <memory>

#include "save/ZelCryptoSettings.h"

namespace brix {
namespace {

using Bytes = ZelCrypto::Bytes;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

enum class Mode { Cbc, Ecb };

// The key length alone picks the AES variant: 24 bytes with Mode::Ecb gives EVP_aes_192_ecb.
// OpenSSL receives the key as a bare pointer and reads as many bytes as the cipher needs, so other
// sizes have to be stopped here.
const EVP_CIPHER* CipherFor(Mode mode, size_t keySize) {
  switch (keySize) {
    case 16:
      return mode == Mode::Cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24:
      return mode == Mode::Cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32:
      return mode == Mode::Cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    default:
      throw CryptoError("AES key must be 16, 24 or 32 bytes, not " + std::to_string(keySize));
  }
}

// One AES pass with PKCS#7 padding (OpenSSL's default padding is PKCS#7).
Bytes Run(bool encrypt, Mode mode, const uint8_t* in, size_t size, const Bytes& key, const Bytes* iv) {
  const EVP_CIPHER* cipher = CipherFor(mode, key.size());
  // The IV also goes to OpenSSL without a length, and CBC reads 16 bytes from it. ECB callers pass
  // a null iv, which skips the check.
  if (iv && iv->size() != 16) throw CryptoError("AES IV must be 16 bytes, not " + std::to_string(iv->size()));
  // Zero bytes pass this test, since 0 % 16 is 0; EVP_CipherFinal_ex rejects them later because
  // there is no padding block to remove.
  if (!encrypt && size % 16 != 0) throw CryptoError("AES cipher text length is not a multiple of 16 bytes");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw CryptoError("cannot make an AES cipher");
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv ? iv->data() : nullptr, encrypt ? 1 : 0) !=
      1)
    throw CryptoError("cannot set up the AES cipher");
  // Padding adds 1 to 16 bytes, so one spare block is enough: 20 bytes of text become 32 in a
  // buffer of 36.
  Bytes out(size + 16);
  int n = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in, static_cast<int>(size)) != 1)
    throw CryptoError("AES transform failed");
  // On decryption OpenSSL holds back the last block until this call, which checks and strips the
  // padding. It writes behind the n bytes already produced, and the buffer is then cut to n +
  // tail.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
    throw CryptoError(encrypt ? "AES transform failed" : "Padding is invalid and cannot be removed");
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

// Invalid sequences become U+FFFD, as a UTF-8 decoder does; a leading byte-order mark is dropped.
std::string DecodeUtf8(const Bytes& b) {
  size_t i = (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
  std::string out;
  out.reserve(b.size() - i);
  while (i < b.size()) {
    uint8_t c = b[i];
    // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start
    // one, such as a stray continuation byte.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= b.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (b[i + k] & 0xC0) == 0x80;
    if (ok && len > 1) {
      // Keeps the payload bits of the lead byte, then adds six per continuation byte: C3 A9 gives
      // 0x03, then 0x03 << 6 | 0x29 = 0xE9.
      uint32_t cp = c & (0xFF >> (len + 1));
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // Refuses overlong forms (C0 80 would decode to 0, below the two-byte minimum 0x80),
      // surrogates and values above 0x10FFFF.
      ok = cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(reinterpret_cast<const char*>(b.data() + i), len);
      i += len;
    } else {
      // Advancing by a single byte lets decoding resume at the next valid lead byte. A cut-off E2
      // 82 at the end therefore gives two replacement characters.
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

// Expects hex digits in either case, as nibble does not check them: "4F" gives 4 << 4 | 15 = 0x4F.
// An odd last digit is dropped.
Bytes FromHex(std::string_view hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  return out;
}

const uint8_t* Data(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// A function-local static is initialised once even when several threads arrive together, so the
// returned reference can be shared.
const Bytes& ZelCrypto::KEY() {
  static const Bytes key = FromHex(cipher_settings::kKeyHex);
  return key;
}

const Bytes& ZelCrypto::IV() {
  static const Bytes iv = FromHex(cipher_settings::kIvHex);
  return iv;
}

// The empty checks come first so that the error names the argument; wrong but non-empty sizes
// surface from Run as CryptoError.
Bytes ZelCrypto::EncryptStringToBytes_Aes(std::string_view plainText, const Bytes& Key, const Bytes& IV) {
  if (plainText.empty()) throw ArgumentMissingError("plainText");
  if (Key.empty()) throw ArgumentMissingError("Key");
  if (IV.empty()) throw ArgumentMissingError("IV");
  return Run(true, Mode::Cbc, Data(plainText), plainText.size(), Key, &IV);
}

std::string ZelCrypto::DecryptStringFromBytes_Aes(const Bytes& cipherText, const Bytes& Key,
                                                  const Bytes& IV) {
  if (cipherText.empty()) throw ArgumentMissingError("cipherText");
  if (Key.empty()) throw ArgumentMissingError("Key");
  if (IV.empty()) throw ArgumentMissingError("IV");
  return DecodeUtf8(Run(false, Mode::Cbc, cipherText.data(), cipherText.size(), Key, &IV));
}

std::string ZelCrypto::EncryptToAesBase64(std::string_view srcText) {
  return Base64Encode(EncryptStringToBytes_Aes(srcText, KEY(), IV()));
}

std::string ZelCrypto::DecryptFromAesBase64(std::string_view base64) {
  return DecryptStringFromBytes_Aes(Base64Decode(base64), KEY(), IV());
}

std::string ZelCrypto::DecryptFromBase64Bytes(const Bytes& encrypted_bytes) {
  return DecryptStringFromBytes_Aes(encrypted_bytes, KEY(), IV());
}

// The key is decoded inside the try, so a key of the wrong size also ends as std::nullopt. A
// 16-byte key is 24 Base64 characters including the padding.
std::optional<std::string> ZelCrypto::AesEncryptor_Base64(std::string_view EncryptStr, std::string_view Key) {
  try {
    Bytes key = Base64Decode(Key);
    return Base64Encode(Run(true, Mode::Ecb, Data(EncryptStr), EncryptStr.size(), key, nullptr));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> ZelCrypto::AesDecryptor_Base64(std::string_view DecryptStr, std::string_view Key) {
  try {
    Bytes key = Base64Decode(Key);
    Bytes cipher = Base64Decode(DecryptStr);
    return DecodeUtf8(Run(false, Mode::Ecb, cipher.data(), cipher.size(), key, nullptr));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brix
