/*
 * Takes an image's size from its PNG header at construction and decodes pixels on first request,
 * keeping the result. The decoder is one function shared by all textures behind a mutex.
 */
#include "engine/assets/Texture.h"

#include <mutex>

namespace engine {

namespace {
std::mutex decoderMutex;
Texture::Decoder& decoder() {
  static Texture::Decoder d;
  return d;
}
uint32_t BigEndian32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
}  // namespace

Texture::Texture(std::string encoded) : encoded_(std::move(encoded)) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (encoded_.size() < 24 || encoded_.compare(0, 8, kSignature, 8) != 0 ||
      encoded_.compare(12, 4, "IHDR") != 0)
    throw AssetError("not a PNG image");
  uint32_t w = BigEndian32(encoded_, 16), h = BigEndian32(encoded_, 20);
  // The cap of 65536 per side also keeps both casts to int in range.
  if (w == 0 || h == 0 || w > 1u << 16 || h > 1u << 16) throw AssetError("a PNG image of impossible size");
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
}

void Texture::SetDecoder(Decoder d) {
  std::lock_guard lock(decoderMutex);
  decoder() = std::move(d);
}

const std::vector<uint8_t>& Texture::pixels() const {
  if (!decoded_) {
    Decoder d;
    {
      // Copied under the lock, so decoding itself does not hold it.
      std::lock_guard lock(decoderMutex);
      d = decoder();
    }
    // decoded_ stays false, so a decoder installed later still gets used.
    if (!d) return pixels_;
    int w = 0, h = 0;
    pixels_ = d(encoded_, w, h);
    // Set only after success: if the decoder throws, the next call tries again.
    decoded_ = true;
  }
  return pixels_;
}

}  // namespace engine
