/*
 * Finds or creates layout rectangles, moves objects between parents without moving them in the
 * world, and looks up the camera for pointer input.
 */
#include "engine/ui/UiObject.h"

#include "engine/ui/Canvas.h"

namespace engine {

LayoutRect* EnsureLayoutRect(SceneObject* o) {
  if (!o) return nullptr;
  if (auto* r = dynamic_cast<LayoutRect*>(o->transform())) return r;
  return o->AddComponent<LayoutRect>();
}

void SetParentKeepingWorld(SceneObject* child, SceneObject* parent) {
  Transform* t = child->transform();
  auto* rect = dynamic_cast<LayoutRect*>(t);
  // The world pose has to be read before SetParent changes what the local values are relative to.
  Vector3 position = rect ? rect->position() : t->position();
  Quaternion rotation = t->rotation();
  Vector3 scale = t->lossyScale();
  child->SetParent(parent);
  Transform* p = t->parentTransform();
  Quaternion pr = p ? p->rotation() : Quaternion::Identity();
  Vector3 ps = p ? p->lossyScale() : Vector3::One();
  auto div = [](float a, float b) { return b == 0 ? a : a / b; };
  // For a unit quaternion the conjugate is the inverse, so this is the parent's inverse rotation
  // times the world rotation.
  t->SetLocalRotation(Quaternion{-pr.x, -pr.y, -pr.z, pr.w} * rotation);
  // World scale 2 under a parent of scale 4 becomes 0.5; a parent scale of 0 leaves the value
  // undivided.
  t->SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
  if (rect)
    rect->SetPosition(position);
  else
    t->SetPosition(position);
}

const Camera* EventCameraFor(const Component* c) {
  // The search starts at the component's own object, and the nearest active canvas wins.
  for (SceneObject* o = c ? c->sceneObject() : nullptr; o; o = o->parent())
    for (Canvas* cv : o->GetComponents<Canvas>())
      if (cv->isActiveAndEnabled()) return cv->eventCamera();
  return nullptr;
}

}  // namespace engine
