/*
 * Keeps keys sorted by time and interpolates between the two around a given time. The constructor
 * sorts its input and AddKey inserts in place, so Evaluate can use a binary search. An empty curve
 * evaluates to 0.
 */
#include "engine/tween/AnimationCurve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

void AnimationCurve::AddKey(CurveKey k) {
  // A key whose time is already present goes after the existing ones, matching the stable sort.
  auto at = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                             [](float t, const CurveKey& key) { return t < key.time; });
  keys_.insert(at, k);
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // For a number t, the early returns leave it strictly between the end times, so hi is not begin
  // or end and hi - 1 exists.
  auto hi =
      std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
  const CurveKey& b = *hi;
  const CurveKey& a = *(hi - 1);
  float dt = b.time - a.time;
  if (dt <= 0) return b.value;
  float u = (t - a.time) / dt, u2 = u * u, u3 = u2 * u;
  // Slopes are per unit of time while u runs from 0 to 1, hence the factor dt below. At u = 0.5
  // the weights are 0.5, 0.125, 0.5 and -0.125.
  float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  return h00 * a.value + h10 * dt * a.outSlope + h01 * b.value + h11 * dt * b.inSlope;
}

}  // namespace engine
