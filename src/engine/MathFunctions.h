#pragma once
// Scalar helpers that animation and layout code keep needing: interpolation, stepping towards a
// target, wrapping and angles in degrees.
#include <algorithm>
#include <cmath>

namespace engine::math {

inline float Clamp(float v, float lo, float hi) { return std::clamp(v, std::min(lo, hi), std::max(lo, hi)); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Where v lies between a and b, from 0 to 1; 0 when a equals b.
inline float InverseLerp(float a, float b, float v) {
  return a == b ? 0.f : std::clamp((v - a) / (b - a), 0.f, 1.f);
}
// current moved towards target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}
// Hermite ease between from and to as t goes from 0 to 1.
inline float SmoothStep(float from, float to, float t) {
  t = std::clamp(t, 0.f, 1.f);
  t = t * t * (3.f - 2.f * t);
  return from + (to - from) * t;
}
// t wrapped into [0, length).
inline float Repeat(float t, float length) {
  if (length <= 0) return 0;
  return std::clamp(t - std::floor(t / length) * length, 0.f, length);
}
// t going back and forth between 0 and length.
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.f);
  return length - std::fabs(t - length);
}
// The shortest difference between two angles in degrees, from -180 to 180.
inline float DeltaAngle(float current, float target) {
  float d = Repeat(target - current, 360.f);
  return d > 180.f ? d - 360.f : d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * std::clamp(t, 0.f, 1.f); }
// Equal within a few units of float precision, relative to the larger magnitude.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-7f);
}
inline float Sign(float v) { return v >= 0 ? 1.f : -1.f; }

}  // namespace engine::math
