#pragma once
// Children in a row, left to right.
#include "engine/ui/LinearLayout.h"

namespace engine {

class HorizontalLayout : public LinearLayout {
 public:
  HorizontalLayout() : LinearLayout(0) {}
  std::string TypeName() const override { return "HorizontalLayout"; }
};

}  // namespace engine
