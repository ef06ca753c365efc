/*
 * Decides whether a control may be operated, asking the canvas groups last.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(sceneObject());
}

}  // namespace engine
