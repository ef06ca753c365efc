#pragma once
// An image. It keeps the encoded file (PNG) and its size; the pixels are decoded only when a
// renderer asks for them, through the decoder the renderer installs, so headless runs and the
// content tool never decode images.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace engine {

struct AssetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Texture final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Texture;
  // Reads the size from the PNG header; throws AssetError when the bytes are not a PNG image.
  explicit Texture(std::string encoded);
  AssetKind kind() const override { return kKind; }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& encoded() const { return encoded_; }

  // Decodes `encoded` into RGBA rows (width * height * 4 bytes); throws on failure.
  using Decoder = std::function<std::vector<uint8_t>(const std::string& encoded, int& width, int& height)>;
  static void SetDecoder(Decoder d);
  // The RGBA pixels, decoded on first use; empty when no decoder is installed.
  const std::vector<uint8_t>& pixels() const;

 private:
  std::string encoded_;
  int width_ = 0, height_ = 0;
  mutable std::vector<uint8_t> pixels_;
  mutable bool decoded_ = false;
};

}  // namespace engine
