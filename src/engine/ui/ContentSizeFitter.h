#pragma once
// Sizes its own rectangle to what its content asks for: the layout group's (or layout
// element's) smallest or preferred size, per axis.
#include "engine/Component.h"
#include "engine/ui/Layout.h"

namespace engine {

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

class ContentSizeFitter : public Behaviour {
 public:
  std::string TypeName() const override { return "ContentSizeFitter"; }

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

 private:
  LayoutPresence presence_;
};

}  // namespace engine
