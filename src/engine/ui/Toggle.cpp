/*
 * Holds the on/off state of toggles and the rule that ties the toggles of a group together. Set
 * may be refused by the group; otherwise it stores and shows the state, lets the group turn the
 * others off, and then raises its own event. Toggles are registered with their group while
 * enabled, and the group changes their private state directly.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::Set(bool on, bool notify) {
  if (isOn_ == on) return;
  // A group that must keep one toggle on refuses to let its last one go.
  if (!on && group_ && group_->isActiveAndEnabled() && !group_->allowSwitchOff && isActiveAndEnabled()) {
    bool anotherOn = false;
    for (Toggle* t : group_->ActiveToggles()) anotherOn = anotherOn || t != this;
    if (!anotherOn) return;
  }
  isOn_ = on;
  ShowState();
  // The others go off first, so their events come before this one and its listeners already see a
  // settled group.
  if (on && group_ && isActiveAndEnabled()) group_->NotifyToggleOn(this, notify);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowState() {
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::SetGroup(ToggleGroup* g) {
  if (group_.get() == g) return;
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = Ref<ToggleGroup>(g);
  // A toggle that is not active only remembers the group; OnEnable registers it later.
  if (g && isActiveAndEnabled()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnEnable() {
  if (ToggleGroup* g = group_.get()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this);
  }
  ShowState();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

void Toggle::OnPointerClick(PointerEvent& e) {
  if (e.button == PointerButton::Left && IsInteractable()) SetIsOn(!isOn_);
}

// ---------------------------------------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* t) {
  for (auto& r : toggles_)
    if (r.Is(t)) return;
  toggles_.push_back(Ref<Toggle>(t));
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
  // References whose toggle is gone are dropped in the same pass.
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return r.Is(t) || !r; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
  // Listeners may add or remove toggles while this runs, so the loop walks a copy.
  auto list = toggles_;
  for (auto& r : list)
    if (Toggle* t = r.get(); t && t != on && t->isOn()) {
      // Written directly because Set would apply the group's own rule and notify the group again.
      t->isOn_ = false;
      t->ShowState();
      if (sendCallback) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  bool keep = allowSwitchOff;
  // Without this, Set would refuse to turn off the last active toggle that is on; the setting is
  // put back after the loop.
  allowSwitchOff = true;
  auto list = toggles_;
  for (auto& r : list)
    if (Toggle* t = r.get()) t->Set(false, sendCallback);
  allowSwitchOff = keep;
}

void ToggleGroup::EnsureValidState() {
  if (allowSwitchOff || AnyTogglesOn() || toggles_.empty()) return;
  if (Toggle* t = toggles_.front().get()) t->SetIsOn(true);
}

}  // namespace engine
