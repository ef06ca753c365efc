/*
 * Wraps OpenSSL's block encoder and decoder, sizing the output beforehand and checking the input
 * before decoding.
 */
#include "save/Base64.h"

#include <openssl/evp.h>

namespace brix {

std::string Base64Encode(std::string_view bytes) {
  // Four characters per started group of three bytes: 4 bytes give (4 + 2) / 3 = 2 groups, so 8
  // characters.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  if (bytes.empty()) return out;
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

static bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw Base64Error("Base64 text length is not a multiple of 4");
  size_t pad = 0;
  // Non-empty text has at least 4 characters here, so size() - 2 is a valid index. "QQ==" has pad
  // 2 and decodes to 3 - 2 = 1 byte.
  if (!text.empty() && text.back() == '=') pad = (text[text.size() - 2] == '=') ? 2 : 1;
  // Needed besides the decoder's own check, which tolerates surrounding white space.
  for (size_t i = 0; i < text.size() - pad; ++i)
    if (!InAlphabet(text[i])) throw Base64Error("invalid Base64 character at offset " + std::to_string(i));
  std::vector<uint8_t> out(text.size() / 4 * 3);
  if (text.empty()) return out;
  // EVP_DecodeBlock decodes the padding as zero bytes; they are cut off below.
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) throw Base64Error("invalid Base64 text");
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace brix
