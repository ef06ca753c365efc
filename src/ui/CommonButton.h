#pragma once
// Gives a button a pressed look and a click event of its own: while pressed, `clickerTrans`
// snaps to its anchors (both offsets 0); on release it gets back the offsets it had on the
// button's first frame.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/input/PointerEvent.h"
#include "engine/ui/UiEvent.h"

namespace engine {
class Button;
class LayoutRect;
class TextLabel;
}  // namespace engine

namespace brix {

class CommonButton : public engine::Behaviour,
                     public engine::PointerDownHandler,
                     public engine::PointerUpHandler {
 public:
  std::string TypeName() const override { return "CommonButton"; }

  engine::Ref<engine::Button> btn;
  engine::Ref<engine::LayoutRect> clickerTrans;
  engine::Ref<engine::TextLabel> mLabel;  // for the screen's scripts; the button does not read it
  engine::Vector2 offsetMin;              // the rest offsets of clickerTrans
  engine::Vector2 offsetMax;
  engine::UiEvent<> onClick;  // raised by btn's click

  void OnPointerDown(engine::PointerEvent& e) override;
  void OnPointerUp(engine::PointerEvent& e) override;

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
