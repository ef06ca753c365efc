#pragma once
// The engine's random generator, shared by the whole run (main thread): procedural effects and
// random choices draw from it, and a seed makes their draws repeat.
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed);
  // Uniform in [0, 1], both ends included.
  static float value();
  // Uniform in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform integer in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  // Uniform point inside the circle of radius 1.
  static Vector2 insideUnitCircle();
};

}  // namespace engine
