#pragma once
// Switches its own object off on its first frame, whatever the platform.
#include "engine/Component.h"

namespace brix {

class DisableCameraOnMobile : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "DisableCameraOnMobile"; }

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
