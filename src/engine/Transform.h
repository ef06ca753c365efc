#pragma once
// Position, rotation and scale of a scene object relative to its parent. Every scene object has
// one, as its first component; a LayoutRect (a Transform) takes its place on UI objects.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneChanges.h"

namespace engine {

class Transform : public Component {
 public:
  std::string TypeName() const override { return "Transform"; }

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    SceneChanges::Note();
    Changed();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    SceneChanges::Note();
    Changed();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    SceneChanges::Note();
    Changed();
  }

  // World space, through the parents.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parentTransform() const;

 protected:
  // Called after any local change; LayoutRect recomputes what depends on it.
  virtual void Changed() {}
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
