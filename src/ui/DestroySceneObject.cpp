/*
 * Passes its own object to the app's Destroy, raising a negative delay to 0.
 */
#include "ui/DestroySceneObject.h"

#include "engine/App.h"

namespace brix {

void DestroySceneObject::OnFirstFrame() {
  engine::App::Current().Destroy(sceneObject(), delay > 0 ? delay : 0);
}

}  // namespace brix
