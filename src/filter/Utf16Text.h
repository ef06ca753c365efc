#pragma once
// Conversion between the UTF-8 strings scripts pass and the UTF-16 code units the text filter
// counts. The round trip is lossless for any byte string: a byte that is not part of valid UTF-8
// becomes the two code units U+DFFF, U+DC00 + byte and turns back into that byte. Valid UTF-8
// never yields that pair (a low surrogate only ever follows a high one), and no part of it can
// be read as part of a real character, so a word made of stray bytes matches only those bytes
// and a text keeps every character that is not masked exactly as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

inline constexpr char16_t kStrayByteLead = 0xDFFF;
inline constexpr char16_t kStrayByteBase = 0xDC00;  // + byte 0x80..0xFF

std::u16string Utf8ToUtf16(std::string_view utf8);
// A lone surrogate that is not part of a stray byte's pair (only possible in text that did not
// come from UTF-8) is written as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Length of the valid UTF-8 sequence at p (at most `left` bytes, left > 0) and its code point,
// or 0 when it is not valid: overlong forms, surrogates and values above U+10FFFF are refused.
inline int Utf8SequenceLength(const uint8_t* p, size_t left, char32_t& cp) {
  const uint8_t b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  auto cont = [&](size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) {
    if (!cont(1)) return 0;
    cp = char32_t(b0 & 0x1F) << 6 | (p[1] & 0x3F);
    return 2;
  }
  if (b0 < 0xF0) {
    if (!cont(1) || !cont(2)) return 0;
    cp = char32_t(b0 & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return 3;
  }
  if (b0 < 0xF5) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    cp = char32_t(b0 & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

}  // namespace brix
