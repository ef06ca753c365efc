#pragma once
// Removes its parent scene object on its first frame.
#include "engine/Component.h"

namespace brix {

class DestroyParentSceneObject : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "DestroyParentSceneObject"; }

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
