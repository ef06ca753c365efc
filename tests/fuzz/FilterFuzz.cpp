// The bad-word filter: words and a text ("word\nword\0text"). Every character of the text comes
// back as it was or is masked whole, one mask per UTF-16 code unit; the UTF-8 / UTF-16
// conversion is lossless for any bytes.
#include "FuzzSupport.h"
#include "filter/BadWordList.h"
#include "filter/BadWordsDetection.h"
#include "filter/Utf16Text.h"

namespace {

// The length of the UTF-8 character at `at`, or 1 for a byte that starts no valid one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
size_t CharLength(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t c = b(at);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n <= 1 || at + n > s.size()) return 1;
  uint32_t cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(at + i) & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (b(at + i) & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 1;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brixfuzz::App();  // quiet logs
  auto parts = brixfuzz::Parts(brixfuzz::Text(data, size));
  const std::string_view text = parts.back();
  std::vector<std::u16string> words;
  if (parts.size() > 1) {
    std::string_view list = parts.front();
    for (size_t start = 0; start <= list.size();) {
      size_t end = std::min(list.find('\n', start), list.size());
      words.push_back(brix::Utf8ToUtf16(list.substr(start, end - start)));
      start = end + 1;
    }
  }
  const std::u16string units = brix::Utf8ToUtf16(text);
  BRIX_FUZZ_CHECK(brix::Utf16ToUtf8(units) == text, "UTF-8 to UTF-16 and back changed the text");

  brix::BadWordList list;
  list.Init(words);
  const std::u16string masked16 = list.Filter(units);
  BRIX_FUZZ_CHECK(masked16.size() == units.size(), "masking changed the length");
  BRIX_FUZZ_CHECK(list.IsExistBadWords(units) == (masked16 != units) || text.find('*') != std::string::npos,
                  "a word was found but nothing masked, or the reverse");
  const std::string masked = brix::Utf16ToUtf8(masked16);
  BRIX_FUZZ_CHECK(list.FilterUtf8(text) == masked, "the UTF-8 filter differs from the UTF-16 one");
  BRIX_FUZZ_CHECK(list.IsExistBadWordsUtf8(text) == list.IsExistBadWords(units),
                  "the UTF-8 check differs from the UTF-16 one");
  size_t out = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t n = CharLength(text, at);
    const size_t unitCount = brix::Utf8ToUtf16(text.substr(at, n)).size();  // a mask per code unit
    if (masked.compare(out, n, text, at, n) == 0)
      out += n;
    else if (masked.compare(out, unitCount, std::string(unitCount, '*')) == 0)
      out += unitCount;
    else
      brixfuzz::Fail("the character at byte " + std::to_string(at) + " neither came back nor was masked");
    at += n;
  }
  BRIX_FUZZ_CHECK(out == masked.size(), "the masked text is longer than the text");
  return 0;
}
