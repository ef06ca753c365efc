#pragma once
// Animation clips and the controller that names them by state. A clip is a set of curves over
// time, one per animated property ("localPosition.x", "color.a"); the controller maps each state
// an AnimationPlayer plays to its clip, so the player and scripts know a state's length.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/tween/AnimationCurve.h"

namespace engine {

class AnimationClip {
 public:
  std::string name;
  float frameRate = 60;
  bool isLooping = false;

  // Replaces the property's curve, or adds it.
  void SetCurve(const std::string& property, AnimationCurve curve);
  bool HasCurve(const std::string& property) const;
  // The property's value at `time` seconds (wrapped into the clip when it loops); 0 for a
  // property without a curve.
  float Evaluate(const std::string& property, float time) const;
  std::vector<std::string> properties() const;
  // The time of the last key of any curve, in seconds.
  float length() const;

 private:
  std::vector<std::pair<std::string, AnimationCurve>> curves_;
};

class AnimationController {
 public:
  std::string name;

  // Gives `state` its clip, replacing an earlier one.
  void AddState(const std::string& state, std::shared_ptr<AnimationClip> clip);
  // The clip of a state, or none.
  std::shared_ptr<AnimationClip> GetClip(const std::string& state) const;
  std::vector<std::string> states() const;
  // Every clip once, in the order its first state was added.
  std::vector<std::shared_ptr<AnimationClip>> animationClips() const;

 private:
  std::vector<std::pair<std::string, std::shared_ptr<AnimationClip>>> states_;
};

}  // namespace engine
