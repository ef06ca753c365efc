/*
 * Converts UTF-8 to UTF-16 and back in one pass each way, writing into a buffer sized for the
 * worst case and cutting it to the used length at the end. Bytes that Utf8SequenceLength refuses
 * leave the first function as a marker pair, which the second turns back into the same byte. Both
 * therefore have to build and test that pair from the same two constants.
 */
#include "filter/Utf16Text.h"

namespace brix {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size() * 2, u'\0');  // a stray byte takes two code units
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0, o = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out[o++] = p[i++];
      continue;
    }
    char32_t cp = 0;
    const int len = Utf8SequenceLength(p + i, n - i, cp);
    if (len == 0) {
      out[o++] = kStrayByteLead;
      // Only one byte is consumed, so decoding resumes at the very next one: 0xE2 before 'A' gives
      // DFFF, DCE2, then 'A'.
      out[o++] = char16_t(kStrayByteBase + p[i++]);
    } else if (cp < 0x10000) {
      out[o++] = char16_t(cp);
      i += size_t(len);
    } else {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      out[o++] = char16_t(0xD800 + (cp >> 10));
      out[o++] = char16_t(0xDC00 + (cp & 0x3FF));
      i += size_t(len);
    }
  }
  out.resize(o);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out(utf16.size() * 3, '\0');  // a code unit never takes more than 3 bytes
  char* o = out.data();
  const size_t n = utf16.size();
  auto put3 = [&](char32_t c) {
    *o++ = char(0xE0 | (c >> 12));
    *o++ = char(0x80 | ((c >> 6) & 0x3F));
    *o++ = char(0x80 | (c & 0x3F));
  };
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = utf16[i];
    if (c < 0x80) {
      *o++ = char(c);
    } else if (c < 0x800) {
      *o++ = char(0xC0 | (c >> 6));
      *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
      put3(c);
    } else if (c < 0xDC00 && i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + (char32_t(c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      *o++ = char(0xF0 | (cp >> 18));
      *o++ = char(0x80 | ((cp >> 12) & 0x3F));
      *o++ = char(0x80 | ((cp >> 6) & 0x3F));
      *o++ = char(0x80 | (cp & 0x3F));
      ++i;
    } else if (c == kStrayByteLead && i + 1 < n && utf16[i + 1] >= kStrayByteBase + 0x80 &&
               utf16[i + 1] <= kStrayByteBase + 0xFF) {
      *o++ = char(utf16[++i] - kStrayByteBase);
    } else {
      put3(0xFFFD);
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}

}  // namespace brix
