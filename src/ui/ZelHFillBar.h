#pragma once
// A horizontal fill bar: the fill's width follows a value against the background's width.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

class ZelHFillBar : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "ZelHFillBar"; }
  engine::Ref<engine::LayoutRect> mBackground;
  engine::Ref<engine::LayoutRect> mFill;

  // The fill's stored width becomes the background's, both truncated, times the value; the
  // value is not limited.
  void SetValue(float fNormalValue);
};

}  // namespace brix
