#include "engine/ui/UiObject.h"

#include "engine/ui/Canvas.h"

namespace engine {

LayoutRect* EnsureLayoutRect(SceneObject* o) {
  if (!o) return nullptr;
  if (auto* r = dynamic_cast<LayoutRect*>(o->transform())) return r;
  return o->AddComponent<LayoutRect>();
}

const Camera* EventCameraFor(const Component* c) {
  for (SceneObject* o = c ? c->sceneObject() : nullptr; o; o = o->parent())
    for (Canvas* cv : o->GetComponents<Canvas>())
      if (cv->isActiveAndEnabled()) return cv->eventCamera();
  return nullptr;
}

}  // namespace engine
