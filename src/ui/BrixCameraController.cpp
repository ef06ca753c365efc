/*
 * Takes the camera on its own object when created and stores it, with the view size in world
 * units, in statics. The two switches act on that stored camera and do nothing when it is gone.
 */
#include "ui/BrixCameraController.h"

#include "engine/Device.h"
#include "engine/SceneObject.h"

namespace brix {

engine::Ref<engine::Camera> BrixCameraController::gameCamera;
float BrixCameraController::cameraHeightSize = 0;
float BrixCameraController::cameraWidthSize = 0;

void BrixCameraController::OnCreate() {
  gameCamera = GetComponent<engine::Camera>();
  const auto& d = engine::device();
  const float h = static_cast<float>(d.screenHeight), w = static_cast<float>(d.screenWidth);
  // At 100 pixels per unit, a 1920 by 1080 screen gives height 10.8, orthographic size 5.4 (half
  // the height) and width 19.2.
  cameraHeightSize = h / 100.f;
  if (engine::Camera* c = gameCamera.get()) c->orthographicSize = cameraHeightSize * 0.5f;
  cameraWidthSize = cameraHeightSize / (h / w);
}

void BrixCameraController::EnableCamera() {
  if (engine::Camera* c = gameCamera.get()) c->SetEnabled(true);
}

void BrixCameraController::DisableCamera() {
  if (engine::Camera* c = gameCamera.get()) c->SetEnabled(false);
}

}  // namespace brix
