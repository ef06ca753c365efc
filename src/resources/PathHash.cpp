/*
 * Hashes whole four-byte blocks, then the one to three bytes left over, then mixes in the length.
 * It keeps no state between calls.
 */
#include "resources/PathHash.h"

#include <cstring>

namespace brix {

namespace {
constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
}  // namespace

uint32_t PathHash(std::string_view s) {
  const auto* data = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  constexpr uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  uint32_t h = 0;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t k;
    std::memcpy(&k, data + i, 4);  // little-endian hosts, as the reference does
    k *= c1;
    k = Rotl(k, 15);
    k *= c2;
    h ^= k;
    h = Rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  // With 7 bytes, i is 4 here and n & 3 is 3, so bytes 6, 5 and 4 are gathered before the single
  // multiply in the last case.
  uint32_t k = 0;
  switch (n & 3) {
    case 3:
      k ^= uint32_t(data[i + 2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(data[i + 1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= data[i];
      k *= c1;
      k = Rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= static_cast<uint32_t>(n);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

}  // namespace brix
