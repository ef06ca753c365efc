#pragma once
// Lower-casing one UTF-16 code unit at a time, independent of the device language: the Unicode
// simple lowercase mapping of the character, and the code unit itself for surrogates and for
// characters without a lowercase form. The length of a text never changes.
#include <array>

namespace brix {

extern const std::array<char16_t, 0x10000> kLowerCodeUnit;

inline char16_t ToLowerCodeUnit(char16_t c) { return kLowerCodeUnit[c]; }

}  // namespace brix
