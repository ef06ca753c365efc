#pragma once
// A curve of keys (time, value, slopes in and out) evaluated by cubic Hermite pieces between
// them; before the first key and after the last it holds the end values. Effects use it to shape
// a 0-to-1 progress.
#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inSlope = 0;
  float outSlope = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> keys);

  // From (t0, v0) to (t1, v1) with zero slope at both ends.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

  float Evaluate(float t) const;
  const std::vector<CurveKey>& keys() const { return keys_; }
  void AddKey(CurveKey k);

 private:
  std::vector<CurveKey> keys_;  // in time order
};

}  // namespace engine
