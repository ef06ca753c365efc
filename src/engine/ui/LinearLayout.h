#pragma once
// Places the children one after another along one axis, with spacing. Where it controls the
// children's size it gives each its preferred size plus a share of the space left over.
#include "engine/ui/LayoutGroup.h"

namespace engine {

class LinearLayout : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false, childControlHeight = false;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  bool reverseArrangement = false;

  Vector2 MinSize() const override;
  Vector2 PreferredSize() const override;
  void Arrange() override;

 protected:
  explicit LinearLayout(int axis) : axis_(axis) {}

 private:
  int axis_;  // 0: horizontal, 1: vertical
};

}  // namespace engine
