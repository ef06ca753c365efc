#pragma once
// Keeps its rectangle at a width-to-height ratio: one side follows the other, or the rectangle
// fits inside (or covers) its parent.
#include "engine/Component.h"
#include "engine/ui/Layout.h"

namespace engine {

enum class AspectMode {
  None = 0,
  WidthControlsHeight = 1,
  HeightControlsWidth = 2,
  FitInParent = 3,
  EnvelopeParent = 4
};

class AspectRatioFitter : public Behaviour {
 public:
  std::string TypeName() const override { return "AspectRatioFitter"; }

  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;  // width / height

 private:
  LayoutPresence presence_;
};

}  // namespace engine
