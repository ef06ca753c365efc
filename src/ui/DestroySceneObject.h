#pragma once
// Removes its own scene object on its first frame, at once or after a delay.
#include "engine/Component.h"

namespace brix {

class DestroySceneObject : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "DestroySceneObject"; }
  float delay = 0;  // seconds; 0 or less: at once

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
