#pragma once
// The byte classes of a 64-byte group for BadWordList::ReadGroup on ARM (NEON, every arm64 CPU):
// the same masks as its SSE2 loop, one bit per byte, bit k for byte k.

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstdint>

namespace brix::neon {

// Bit k of the result set when byte k of the four 16-byte comparison results is 0xFF. NEON has
// no movemask: each byte keeps its weight within its eight, and three pairwise additions fold
// every eight bytes into one.
inline uint64_t Bits(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t s01 = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
  const uint8x16_t s23 = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
  const uint8x16_t s = vpaddq_u8(s01, s23);
  return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(s, s)), 0);
}

// The comparisons are on signed bytes, as SSE2's are, so that both paths give the same masks;
// `char` is unsigned on ARM, so every byte goes through int8_t explicitly.
inline void SortGroupBytes(const uint8_t* q, uint64_t& starts, uint64_t& high, uint64_t& fromC2,
                           uint64_t& fromE0, uint64_t& fromE1, uint64_t& fromF0, uint64_t& isED) {
  int8x16_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = vreinterpretq_s8_u8(vld1q_u8(q + 16 * i));
  const auto greater = [&b](int8_t than) {
    const int8x16_t t = vdupq_n_s8(than);
    return Bits(vcgtq_s8(b[0], t), vcgtq_s8(b[1], t), vcgtq_s8(b[2], t), vcgtq_s8(b[3], t));
  };
  starts = greater(-65);
  const int8x16_t zero = vdupq_n_s8(0);
  high = Bits(vcltq_s8(b[0], zero), vcltq_s8(b[1], zero), vcltq_s8(b[2], zero), vcltq_s8(b[3], zero));
  fromC2 = greater(int8_t(0xC1));
  fromE0 = greater(int8_t(0xDF));
  fromE1 = greater(int8_t(0xE0));
  fromF0 = greater(int8_t(0xEF));
  const int8x16_t ed = vdupq_n_s8(int8_t(0xED));
  isED = Bits(vceqq_s8(b[0], ed), vceqq_s8(b[1], ed), vceqq_s8(b[2], ed), vceqq_s8(b[3], ed));
}

}  // namespace brix::neon
#endif
