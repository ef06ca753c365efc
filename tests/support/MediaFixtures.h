#pragma once
// Small media made in memory: a texture that is only a PNG header (all a texture reads until it
// is drawn) and a PCM WAV of silence, for tests and benchmarks of sprites and sounds.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/Texture.h"

namespace testsupport {

inline std::shared_ptr<engine::Texture> HeaderOnlyTexture(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) png += static_cast<char>((v >> s) & 0xff);
  png += std::string("\x08\x06\0\0\0\0\0\0\0", 9);
  return std::make_shared<engine::Texture>(png);
}

inline std::string LittleEndian(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// `frames` frames of silence; `claimed` (when not negative) replaces the data chunk's size.
inline std::string SilentWav(uint32_t rate, int channels, int bits, uint32_t frames, int64_t claimed = -1) {
  const uint32_t block = static_cast<uint32_t>(channels * bits / 8), data = frames * block;
  const auto Le = LittleEndian;
  std::string fmt = Le(1, 2) + Le(static_cast<uint64_t>(channels), 2) + Le(rate, 4) + Le(rate * block, 4) +
                    Le(block, 2) + Le(static_cast<uint64_t>(bits), 2);
  std::string body = "WAVEfmt " + Le(16, 4) + fmt + "data" +
                     Le(claimed >= 0 ? static_cast<uint64_t>(claimed) : data, 4) +
                     std::string(data, bits == 8 ? '\x80' : '\0');
  return "RIFF" + Le(body.size(), 4) + body;
}

}  // namespace testsupport
