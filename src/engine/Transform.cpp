/*
 * Derives world-space values by walking up the parents on each call. Nothing is cached, so a
 * changed ancestor shows at the next read and the cost grows with depth.
 */
#include "engine/Transform.h"

#include "engine/SceneObject.h"

namespace engine {

Transform* Transform::parentTransform() const {
  SceneObject* o = sceneObject();
  return (o && o->parent()) ? o->parent()->transform() : nullptr;
}

Quaternion Transform::rotation() const {
  Transform* p = parentTransform();
  return p ? p->rotation() * localRotation_ : localRotation_;
}

Vector3 Transform::lossyScale() const {
  Transform* p = parentTransform();
  // Multiplies axis by axis and ignores rotation, so it is inexact below a rotated, unevenly
  // scaled parent.
  return p ? p->lossyScale().Scale(localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, then rotate, then move: (1,0,0) with scale 2, no rotation and position (5,0,0) gives
  // (7,0,0).
  Vector3 v = localPosition_ + localRotation_.Rotate(local.Scale(localScale_));
  Transform* p = parentTransform();
  return p ? p->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Transform* p = parentTransform();
  Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
  // The conjugate is the inverse only while localRotation_ has unit length.
  Quaternion inv{-localRotation_.x, -localRotation_.y, -localRotation_.z, localRotation_.w};
  Vector3 v = inv.Rotate(inParent - localPosition_);
  auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
  return {div(v.x, localScale_.x), div(v.y, localScale_.y), div(v.z, localScale_.z)};
}

Vector3 Transform::position() const {
  Transform* p = parentTransform();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  Transform* p = parentTransform();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

}  // namespace engine
