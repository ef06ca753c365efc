#pragma once
// A graphic that masks above it can clip.
#include "engine/ui/Graphic.h"

namespace engine {

class MaskableGraphic : public Graphic {
 public:
  std::string TypeName() const override { return "MaskableGraphic"; }
  bool maskable = true;
};

}  // namespace engine
