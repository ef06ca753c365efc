/*
 * Turns a pointer position into a value from 0 to 1, and that value into the handle's anchors. A
 * left press or drag goes through FollowPointer to Set, which stores the value, redraws and then
 * tells the listeners. The handle's place depends on value and size together, so a change of
 * either redraws it.
 */
#include "engine/ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {
bool Reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
int AxisOf(SliderDirection d) {
  return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
}  // namespace

void Scrollbar::Set(float v, bool notify) {
  // std::clamp would let a NaN through, so it becomes 0 first.
  float next = std::isnan(v) ? 0 : std::clamp(v, 0.f, 1.f);
  // Both ends count as steps: with 5 steps, 0.6 becomes 2.4, rounds to 2 and is stored as 0.5.
  if (steps_ > 1)
    next = std::nearbyint(next * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
  size_ = std::isnan(s) ? 0 : std::clamp(s, 0.f, 1.f);
  UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
  steps_ = std::max(n, 0);
  // Snaps the current value to the new steps; listeners hear of it only if it moves.
  Set(value_, true);
}

void Scrollbar::UpdateVisuals() {
  LayoutRect* h = handleRect.get();
  if (!h) return;
  int axis = AxisOf(direction);
  // The value spreads over the track the handle leaves free: value 0.5 and size 0.2 cover 0.4 to
  // 0.6.
  float start = value_ * (1 - size_);
  if (Reversed(direction)) start = 1 - start - size_;
  Vector2 lo{0, 0}, hi{1, 1};
  (axis == 0 ? lo.x : lo.y) = start;
  (axis == 0 ? hi.x : hi.y) = start + size_;
  h->SetAnchorMin(lo);
  h->SetAnchorMax(hi);
}

void Scrollbar::FollowPointer(const PointerEvent& e) {
  LayoutRect* track = handleRect ? handleRect->parentLayout() : nullptr;
  if (!track) track = LayoutRectOf(this);
  if (!track) return;
  Vector2 local;
  if (!track->ScreenPointToLocalPoint(e.position, EventCameraFor(this), local)) return;
  Rect r = track->rect();
  int axis = AxisOf(direction);
  float length = (axis == 0 ? r.width : r.height) * (1 - size_);
  if (length <= 0) return;
  // The pointer holds the handle by its middle.
  float along = (axis == 0 ? local.x - r.x : local.y - r.y) - (axis == 0 ? r.width : r.height) * size_ * 0.5f;
  // On a track 200 wide with size 0.2, a pointer 120 from the edge gives (120 - 20) / 160 = 0.625.
  float n = std::clamp(along / length, 0.f, 1.f);
  SetValue(Reversed(direction) ? 1 - n : n);
}

void Scrollbar::OnPointerDown(PointerEvent& e) {
  if (e.button == PointerButton::Left && IsInteractable()) FollowPointer(e);
}
void Scrollbar::OnDrag(PointerEvent& e) {
  if (e.button == PointerButton::Left && IsInteractable()) FollowPointer(e);
}

}  // namespace engine
