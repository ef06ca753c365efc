/*
 * Draws all values from one generator, made on first use with a seed from the system's random
 * device. Each draw advances the shared sequence, so reseeding repeats results only when the same
 * calls follow in the same order.
 */
#include "engine/tween/Random.h"

#include <cmath>
#include <random>

namespace engine {

namespace {
std::mt19937& generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}
}  // namespace

void Random::InitState(uint32_t seed) { generator().seed(seed); }

float Random::value() {
  // 24 random bits over 2^24 - 1 reach 1 exactly.
  return static_cast<float>(generator()() >> 8) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(generator());
}

Vector2 Random::insideUnitCircle() {
  float angle = value() * 6.28318530718f;
  // The square root spreads points evenly by area: radius 0.5 encloses a quarter of the disc and
  // should get a quarter of the points, not half.
  float radius = std::sqrt(value());
  return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace engine
