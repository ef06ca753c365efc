/*
 * Stores curves by property and clips by state in vectors searched linearly, so names stay unique
 * and listings keep the order of first adding. Evaluating a clip derives its length from the
 * curves, wraps looping time into it, then samples the matching curve. Nothing is cached, so
 * replacing a curve can change the length at once.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AnimationClip::SetCurve(const std::string& property, AnimationCurve curve) {
  for (auto& [p, c] : curves_)
    if (p == property) {
      c = std::move(curve);
      return;
    }
  curves_.emplace_back(property, std::move(curve));
}

bool AnimationClip::HasCurve(const std::string& property) const {
  return std::any_of(curves_.begin(), curves_.end(), [&](const auto& e) { return e.first == property; });
}

float AnimationClip::Evaluate(const std::string& property, float time) const {
  const float len = length();
  // The second fmod brings negative times into range: with length 2, -0.5 becomes 1.5, while
  // exactly 2 becomes 0. A zero length would make fmod return NaN.
  if (isLooping && len > 0) time = std::fmod(std::fmod(time, len) + len, len);
  for (const auto& [p, c] : curves_)
    if (p == property) return c.Evaluate(time);
  return 0;
}

std::vector<std::string> AnimationClip::properties() const {
  std::vector<std::string> out;
  for (const auto& e : curves_) out.push_back(e.first);
  return out;
}

float AnimationClip::length() const {
  float len = 0;
  // Reads just each curve's last key, so keys must be in time order.
  for (const auto& e : curves_)
    if (!e.second.keys().empty()) len = std::max(len, e.second.keys().back().time);
  return len;
}

void AnimationController::AddState(const std::string& state, std::shared_ptr<AnimationClip> clip) {
  for (auto& [s, c] : states_)
    if (s == state) {
      c = std::move(clip);
      return;
    }
  states_.emplace_back(state, std::move(clip));
}

std::shared_ptr<AnimationClip> AnimationController::GetClip(const std::string& state) const {
  for (const auto& [s, c] : states_)
    if (s == state) return c;
  return nullptr;
}

std::vector<std::string> AnimationController::states() const {
  std::vector<std::string> out;
  for (const auto& e : states_) out.push_back(e.first);
  return out;
}

std::vector<std::shared_ptr<AnimationClip>> AnimationController::animationClips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  // States without a clip are skipped.
  for (const auto& e : states_)
    if (e.second && std::find(out.begin(), out.end(), e.second) == out.end()) out.push_back(e.second);
  return out;
}

}  // namespace engine
