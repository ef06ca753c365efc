#pragma once
// A control that raises its click event when clicked with the left button while interactable.
#include "engine/input/PointerEvent.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
 public:
  std::string TypeName() const override { return "Button"; }

  UiEvent<> onClick;

  // What a click does, callable from code.
  void Press();
  void OnPointerClick(PointerEvent& e) override;
};

}  // namespace engine
