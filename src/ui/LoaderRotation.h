#pragma once
// Spins a loading indicator about z, in game time.
#include "engine/Component.h"

namespace brix {

class LoaderRotation : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "LoaderRotation"; }
  float rotateSpeed = 0;  // degrees per second

 protected:
  void OnFrame() override;
};

}  // namespace brix
