/*
 * Settles a sprite's rectangle at construction, throwing if it does not fit the texture.
 */
#include "engine/assets/Sprite.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
               Vector4 border)
    : texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit),
      border_(border) {
  if (!texture_) throw AssetError("a sprite needs a texture");
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  // Precedes the bounds test, which then sees the whole texture.
  if (rect_.width <= 0 || rect_.height <= 0) rect_ = {0, 0, w, h};
  // On a 64-pixel-wide texture, x 40 with width 32 reaches 72 and is refused.
  if (rect_.x < 0 || rect_.y < 0 || rect_.xMax() > w || rect_.yMax() > h)
    throw AssetError("the sprite rectangle leaves its texture");
  if (pixelsPerUnit_ <= 0) throw AssetError("pixels per unit must be above 0");
}

}  // namespace engine
