#pragma once
// Keeps at most one of its toggles on; unless switching off is allowed, one stays on.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class Toggle;

class ToggleGroup : public Behaviour {
 public:
  std::string TypeName() const override { return "ToggleGroup"; }

  bool allowSwitchOff = false;

  void RegisterToggle(Toggle* t);
  void UnregisterToggle(Toggle* t);
  // Called by a toggle that turned on: every other toggle of the group turns off.
  void NotifyToggleOn(Toggle* t, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // Turns the first toggle on when none is and switching off is not allowed.
  void EnsureValidState();

 protected:
  void OnFirstFrame() override { EnsureValidState(); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
