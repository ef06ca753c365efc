#pragma once
// Wires the support button of a screen: a click asks the system to open the product's support
// address (ui_settings::kSupportUrl).
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
}

namespace brix {

class CSFunctionIconCtrl : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "CSFunctionIconCtrl"; }

  engine::Ref<engine::Button> R_Support_Button;

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
