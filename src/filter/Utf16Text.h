#pragma once
// Conversion between the UTF-8 strings scripts pass and the UTF-16 code units the text filter
// counts. The round trip is lossless for any byte string: a byte that is not part of valid UTF-8
// becomes the lone code unit U+DC80 + byte and turns back into that byte, so a text with stray
// bytes keeps every character that is not masked exactly as it was.
#include <string>
#include <string_view>

namespace brix {

std::u16string Utf8ToUtf16(std::string_view utf8);
// A lone surrogate outside U+DC80..U+DCFF (only possible in text that did not come from UTF-8)
// is written as U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace brix
