#pragma once
// Sizes the game camera to the screen and keeps it, with its size, for everyone to reach.
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace brix {

class BrixCameraController : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixCameraController"; }
  static engine::Ref<engine::Camera> gameCamera;
  static float cameraHeightSize;
  static float cameraWidthSize;

  static void EnableCamera();
  static void DisableCamera();

 protected:
  void OnCreate() override;
};

}  // namespace brix
