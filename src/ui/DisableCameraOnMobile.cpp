/*
 * Deactivates its whole scene object, not just a camera component.
 */
#include "ui/DisableCameraOnMobile.h"

#include "engine/SceneObject.h"

namespace brix {

void DisableCameraOnMobile::OnFirstFrame() { sceneObject()->SetActive(false); }

}  // namespace brix
