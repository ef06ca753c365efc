#pragma once
// A rectangle of a texture with a pivot and a scale: what images and sprite renderers draw.
#include <memory>

#include "engine/Math.h"
#include "engine/assets/Texture.h"

namespace engine {

class Sprite final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Sprite;
  // `rect` in texture pixels, bottom-left origin; an empty rect means the whole texture.
  Sprite(std::shared_ptr<Texture> texture, Rect rect = {}, Vector2 pivot = {0.5f, 0.5f},
         float pixelsPerUnit = 100, Vector4 border = {});
  AssetKind kind() const override { return kKind; }

  const Texture& texture() const { return *texture_; }
  const std::shared_ptr<Texture>& textureShared() const { return texture_; }
  Rect rect() const { return rect_; }
  // Relative to the rectangle: (0, 0) bottom left, (1, 1) top right.
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Nine-slice borders in pixels: left, bottom, right, top.
  Vector4 border() const { return border_; }

 private:
  std::shared_ptr<Texture> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
  Vector4 border_;
};

}  // namespace engine
