#pragma once
// Clips everything below it to the rectangle of its object: parts outside are neither drawn
// nor hit by pointers.
#include "engine/Component.h"

namespace engine {

class Mask : public Behaviour {
 public:
  std::string TypeName() const override { return "Mask"; }
  bool showMaskGraphic = true;  // whether the mask's own graphic is drawn
};

}  // namespace engine
