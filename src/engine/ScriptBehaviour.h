#pragma once
// A behaviour whose life-cycle steps are functions set at run time, so code that cannot derive a
// C++ class (scripts) can still live on a scene object: each hook runs when set.
#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {

class ScriptBehaviour : public Behaviour {
 public:
  std::string TypeName() const override { return "ScriptBehaviour"; }

  std::function<void()> onEnable;
  std::function<void()> onFirstFrame;
  std::function<void()> onFrame;
  std::function<void()> onLateFrame;
  std::function<void()> onDisable;
  std::function<void()> onDestroy;

 protected:
  void OnEnable() override { Run(onEnable); }
  void OnFirstFrame() override { Run(onFirstFrame); }
  void OnFrame() override { Run(onFrame); }
  void OnLateFrame() override { Run(onLateFrame); }
  void OnDisable() override { Run(onDisable); }
  void OnDestroy() override { Run(onDestroy); }

 private:
  // A copy: the hook may replace itself while it runs.
  static void Run(const std::function<void()>& hook) {
    if (auto f = hook) f();
  }
};

}  // namespace engine
