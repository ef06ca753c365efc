#pragma once
// Children in a column, top to bottom.
#include "engine/ui/LinearLayout.h"

namespace engine {

class VerticalLayout : public LinearLayout {
 public:
  VerticalLayout() : LinearLayout(1) {}
  std::string TypeName() const override { return "VerticalLayout"; }
};

}  // namespace engine
