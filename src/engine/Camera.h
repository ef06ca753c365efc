#pragma once
// A view into the scene. It looks along its local +z, with +y up; orthographic by default (the
// games are 2-D), where orthographicSize is half the view's height in world units.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
};

class Camera : public Behaviour {
 public:
  std::string TypeName() const override { return "Camera"; }

  bool orthographic = true;
  float orthographicSize = 5;
  float fieldOfView = 60;  // vertical, degrees, when not orthographic
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;  // cameras draw in increasing depth
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};

  // The ray through a screen point in pixels (origin at the lower left) of the device's screen.
  Ray ScreenPointToRay(Vector2 screen) const;
  // A world point as a screen point in pixels; z is the distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;

  // The first active and enabled camera of the lowest depth, or nullptr.
  static Camera* Main();
};

}  // namespace engine
