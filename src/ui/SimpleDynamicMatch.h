#pragma once
// Chooses whether the UI follows the screen's width (tall screens) or its height.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

class SimpleDynamicMatch : public engine::Behaviour, public engine::RectSizeListener {
 public:
  std::string TypeName() const override { return "SimpleDynamicMatch"; }
  float refAspect = 2.1635513f;  // 2778 / 1284
  engine::Ref<engine::CanvasScaler> scaler;

  // 0 (follow the width) when height / width is at least refAspect, else 1 (follow the height).
  void ApplyMatch();

 protected:
  void OnEnable() override;
  void OnRectSizeChanged() override { ApplyMatch(); }
};

}  // namespace brix
