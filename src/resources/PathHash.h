#pragma once
// The 32-bit key of an asset path or bundle name in the loader's maps: MurmurHash3 (x86,
// 32-bit, seed 0) of the UTF-8 bytes. Two strings with the same hash count as the same key, so
// the content tool refuses content whose asset paths collide.
#include <cstdint>
#include <string_view>

namespace brix {

uint32_t PathHash(std::string_view s);

}  // namespace brix
