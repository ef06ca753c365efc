#pragma once
// Base of the controls a user operates: an interactable flag that the canvas groups above can
// override, and the graphic that shows the control's state.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class Graphic;

class Selectable : public Behaviour {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;

  void SetInteractable(bool on) { interactable = on; }

  // Interactable here and allowed by every canvas group above, and active and enabled.
  bool IsInteractable() const;
};

}  // namespace engine
