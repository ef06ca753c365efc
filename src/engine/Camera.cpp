/*
 * Converts between screen pixels and world space, and picks the main camera. Both conversions take
 * the camera's axes from its transform's rotation and the aspect ratio from the device's current
 * screen.
 */
#include "engine/Camera.h"

#include <cmath>

#include "engine/App.h"
#include "engine/Device.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Normalized(Vector3 v) {
  float l = v.Length();
  // A vector too short to divide by gives +z.
  return l > 1e-12f ? v / l : Vector3{0, 0, 1};
}
Vector2 ScreenSize() {
  const Device& d = device();
  // At least 1 pixel each way, since callers divide by both sizes.
  return {static_cast<float>(std::max(d.screenWidth, 1)), static_cast<float>(std::max(d.screenHeight, 1))};
}
}  // namespace

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  const Transform* t = sceneObject()->transform();
  Quaternion q = t->rotation();
  Vector3 right = q.Rotate({1, 0, 0}), up = q.Rotate({0, 1, 0}), forward = q.Rotate({0, 0, 1});
  Vector2 s = ScreenSize();
  // Pixels become -1 to 1 across the screen: x = 600 of 800 gives 0.5.
  Vector2 ndc{(screen.x / s.x) * 2 - 1, (screen.y / s.y) * 2 - 1};
  if (orthographic) {
    float halfH = orthographicSize, halfW = orthographicSize * s.x / s.y;
    // Orthographic rays are parallel, so the origin moves instead of the direction.
    return {t->position() + right * (ndc.x * halfW) + up * (ndc.y * halfH), forward};
  }
  float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
  Vector3 dir = forward + right * (ndc.x * tanHalf * s.x / s.y) + up * (ndc.y * tanHalf);
  return {t->position(), Normalized(dir)};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Transform* t = sceneObject()->transform();
  Quaternion q = t->rotation();
  Vector3 right = q.Rotate({1, 0, 0}), up = q.Rotate({0, 1, 0}), forward = q.Rotate({0, 0, 1});
  Vector2 s = ScreenSize();
  Vector3 d = world - t->position();
  float x = Dot(d, right), y = Dot(d, up), z = Dot(d, forward);
  float halfH, halfW;
  if (orthographic) {
    halfH = orthographicSize;
  } else {
    // Half the view's height at depth z: 60 degrees at z = 10 gives about 5.77. A z near 0 is
    // replaced to keep the division below finite.
    halfH = std::tan(fieldOfView * 0.5f * kDegToRad) * (std::fabs(z) > 1e-6f ? z : 1e-6f);
  }
  halfW = halfH * s.x / s.y;
  if (halfH == 0) return {0, 0, z};
  return {(x / halfW + 1) * 0.5f * s.x, (y / halfH + 1) * 0.5f * s.y, z};
}

Camera* Camera::Main() {
  App* app = App::Get();
  if (!app) return nullptr;
  Camera* best = nullptr;
  // The strict comparison keeps the first camera found when depths tie.
  for (Camera* c : app->FindObjectsOfType<Camera>())
    if (c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
  return best;
}

}  // namespace engine
