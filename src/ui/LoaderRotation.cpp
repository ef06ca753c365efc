#include "ui/LoaderRotation.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace brix {

void LoaderRotation::OnFrame() {
  engine::Transform* t = sceneObject()->transform();
  // Euler angles apply z first, so a turn about local z adds to the z angle alone.
  t->SetLocalRotation(t->localRotation() *
                      engine::Quaternion::Euler(0, 0, rotateSpeed * engine::time().deltaTime));
}

}  // namespace brix
