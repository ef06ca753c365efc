#pragma once
// Switches a UI image between colour and grey through "_GrayIntensity" on a private copy of its
// material, so that no other image using the material changes with it.
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/assets/Material.h"
#include "engine/ui/Image.h"

namespace brix {

class GrayscaleController : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "GrayscaleController"; }
  engine::Ref<engine::Image> image;
  std::shared_ptr<engine::Material> materialInstance;  // none without an image

  void SetGrayscale(bool isGrayscale);

 protected:
  void OnCreate() override;
};

}  // namespace brix
