#pragma once
// Plays the states of an animation controller and keeps its parameters. The controller's
// content (clips, transitions) lives in the bundles; headless runs track the state by name.
#include <map>
#include <string>

#include "engine/Component.h"

namespace engine {

class AnimationPlayer : public Behaviour {
 public:
  std::string TypeName() const override { return "AnimationPlayer"; }

  std::string controller;  // the controller's asset path
  float speed = 1;

  void Play(const std::string& state) {
    state_ = state;
    stateTime_ = 0;
  }
  const std::string& currentState() const { return state_; }
  float stateTime() const { return stateTime_; }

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
