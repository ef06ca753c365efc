#include "engine/assets/SoundClip.h"

#include <cstdint>

namespace engine {

namespace {
uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8) |
         (uint32_t(uint8_t(s[at + 2])) << 16) | (uint32_t(uint8_t(s[at + 3])) << 24);
}
}  // namespace

float SoundClip::length() const {
  if (format_ != "wav" || bytes_.size() < 12 || bytes_.compare(0, 4, "RIFF") != 0 ||
      bytes_.compare(8, 4, "WAVE") != 0)
    return 0;
  uint32_t byteRate = 0;
  for (size_t at = 12; at + 8 <= bytes_.size();) {
    uint32_t size = Le32(bytes_, at + 4);
    if (bytes_.compare(at, 4, "fmt ") == 0 && at + 20 <= bytes_.size()) byteRate = Le32(bytes_, at + 16);
    if (bytes_.compare(at, 4, "data") == 0)
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : 0;
    at += 8 + size + (size & 1);
  }
  return 0;
}

}  // namespace engine
