/*
 * Sends left clicks and calls from code through the same interactability check before raising
 * onClick.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEvent& e) {
  if (e.button == PointerButton::Left) Press();
}

}  // namespace engine
