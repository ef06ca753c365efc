/*
 * Asks the app to destroy the parent object; without a parent, nothing happens.
 */
#include "ui/DestroyParentSceneObject.h"

#include "engine/App.h"
#include "engine/SceneObject.h"

namespace brix {

void DestroyParentSceneObject::OnFirstFrame() {
  if (engine::SceneObject* p = sceneObject()->parent()) engine::App::Current().Destroy(p);
}

}  // namespace brix
