#pragma once
// A sprite drawn into the rectangle.
#include "engine/ui/MaskableGraphic.h"

namespace engine {

class Sprite;

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

class Image : public MaskableGraphic {
 public:
  std::string TypeName() const override { return "Image"; }

  Ref<Sprite> sprite;
  ImageType type = ImageType::Simple;
  bool preserveAspect = false;
  bool fillCenter = true;
  float fillAmount = 1;  // Filled: the part drawn, 0 to 1
};

}  // namespace engine
