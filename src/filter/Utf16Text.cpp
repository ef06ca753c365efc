#include "filter/Utf16Text.h"

#include <cstdint>

namespace brix {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + byte 0x80..0xFF

// Length of the valid UTF-8 sequence at p (at most `left` bytes), 0 when it is not valid:
// overlong forms, surrogates and values above U+10FFFF are refused.
inline int SequenceLength(const uint8_t* p, size_t left, char32_t& cp) {
  const uint8_t b0 = p[0];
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

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out(utf8.size(), u'\0');  // never more code units than bytes
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0, o = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      out[o++] = p[i++];
      continue;
    }
    char32_t cp = 0;
    const int len = SequenceLength(p + i, n - i, cp);
    if (len == 0) {
      out[o++] = char16_t(kEscapeBase + p[i++]);
    } else if (cp < 0x10000) {
      out[o++] = char16_t(cp);
      i += len;
    } else {
      cp -= 0x10000;
      out[o++] = char16_t(0xD800 + (cp >> 10));
      out[o++] = char16_t(0xDC00 + (cp & 0x3FF));
      i += len;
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
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      *o++ = char(c - kEscapeBase);
    } else {
      put3(0xFFFD);
    }
  }
  out.resize(size_t(o - out.data()));
  return out;
}

}  // namespace brix
