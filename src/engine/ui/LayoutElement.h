#pragma once
// Overrides the sizes a layout group sees for this object. A negative value leaves that size
// to the object (its current size); ignoreLayout takes it out of its parent's layout.
#include "engine/Component.h"

namespace engine {

class LayoutElement : public Behaviour {
 public:
  std::string TypeName() const override { return "LayoutElement"; }

  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;  // shares of the space left over
};

}  // namespace engine
