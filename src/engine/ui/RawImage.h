#pragma once
// A texture, or a part of it, drawn into the rectangle.
#include "engine/ui/MaskableGraphic.h"

namespace engine {

class Texture;

class RawImage : public MaskableGraphic {
 public:
  std::string TypeName() const override { return "RawImage"; }

  Ref<Texture> texture;
  Rect uvRect{0, 0, 1, 1};  // the part of the texture, in fractions of its size
};

}  // namespace engine
