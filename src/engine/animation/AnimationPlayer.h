#pragma once
// Plays the states of an animation controller and keeps its parameters. The controller's
// content (clips, transitions) lives in the bundles; headless runs track the state by name.
#include <map>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/animation/Animation.h"

namespace engine {

class AnimationPlayer : public Behaviour {
 public:
  std::string TypeName() const override { return "AnimationPlayer"; }

  std::string controller;  // the controller's asset path
  // The controller's states and clips, when known: they give each state its length.
  std::shared_ptr<AnimationController> runtimeController;
  float speed = 1;

  void Play(const std::string& state) {
    state_ = state;
    stateTime_ = 0;
  }
  const std::string& currentState() const { return state_; }
  float stateTime() const { return stateTime_; }
  // The length of the current state's clip, 0 when the controller does not know it.
  float currentStateLength() const {
    auto clip = runtimeController ? runtimeController->GetClip(state_) : nullptr;
    return clip ? clip->length() : 0.f;
  }
  // The state's time in units of its clip's length (1: one pass done); 0 without a length.
  float normalizedTime() const {
    float len = currentStateLength();
    return len > 0 ? stateTime_ / len : 0.f;
  }

  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const { return Find(floats_, name); }
  void SetInteger(const std::string& name, int v) { ints_[name] = v; }
  int GetInteger(const std::string& name) const { return Find(ints_, name); }
  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const { return Find(bools_, name); }
  void SetTrigger(const std::string& name) { bools_[name] = true; }
  void ResetTrigger(const std::string& name) { bools_[name] = false; }

 protected:
  void OnFrame() override;

 private:
  template <class M>
  static typename M::mapped_type Find(const M& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? typename M::mapped_type{} : it->second;
  }
  std::string state_;
  float stateTime_ = 0;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::map<std::string, bool> bools_;
};

}  // namespace engine
