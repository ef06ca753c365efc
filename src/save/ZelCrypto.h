#pragma once
// Text to AES cipher text and back, in two families:
//  - the built-in family: AES-128-CBC with PKCS#7 padding under the key and IV fixed by the build
//    (BRIX_CIPHER_KEY / BRIX_CIPHER_IV); it throws on bad input;
//  - the caller's-key family: AES-ECB with PKCS#7 padding under a key given as Base64 text
//    (16, 24 or 32 bytes); it never throws, every failure is std::nullopt.
// Text is UTF-8 without a byte-order mark; Base64 has "=" padding and no line breaks. Both
// families produce what any standard AES implementation reads with the same key (and IV).
// Stateless: every call makes its own cipher, so any thread may call.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "save/Base64.h"

namespace brix {

// A required argument was empty; `paramName` names it.
struct ArgumentMissingError : std::invalid_argument {
  explicit ArgumentMissingError(std::string name)
      : std::invalid_argument("Value cannot be null or empty. (Parameter '" + name + "')"),
        paramName(std::move(name)) {}
  std::string paramName;
};

// Bad key or IV size, cipher text of a wrong length, wrong padding (often a wrong key).
struct CryptoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ZelCrypto {
 public:
  using Bytes = std::vector<uint8_t>;

  // CBC core. The key is 16, 24 or 32 bytes (AES-128/192/256), the IV 16 bytes. The result is the
  // bare cipher text, a multiple of 16 bytes.
  static Bytes EncryptStringToBytes_Aes(std::string_view plainText, const Bytes& Key, const Bytes& IV);
  static std::string DecryptStringFromBytes_Aes(const Bytes& cipherText, const Bytes& Key, const Bytes& IV);

  // Built-in key and IV.
  static std::string EncryptToAesBase64(std::string_view srcText);
  static std::string DecryptFromAesBase64(std::string_view base64);
  // `encrypted_bytes` is raw cipher text, not Base64.
  static std::string DecryptFromBase64Bytes(const Bytes& encrypted_bytes);

  // Caller's key, ECB. An empty text is a text (one block of padding).
  static std::optional<std::string> AesEncryptor_Base64(std::string_view EncryptStr, std::string_view Key);
  static std::optional<std::string> AesDecryptor_Base64(std::string_view DecryptStr, std::string_view Key);

 private:
  static const Bytes& KEY();
  static const Bytes& IV();
};

}  // namespace brix
