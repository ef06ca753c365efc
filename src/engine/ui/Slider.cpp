/*
 * Keeps a number within two limits and shows it as anchors of the fill and the handle. Pointer
 * input becomes a fraction of the track, then a value in the range, and ends in Set like a value
 * given by code. Set stores and redraws before it raises the event, and does nothing when the
 * limited value equals the stored one.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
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
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

float Slider::Limit(float v) const {
  // The limits may be given in either order, but std::clamp needs the lower one first.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return whole_ ? std::nearbyint(v) : v;
}

void Slider::Set(float v, bool notify) {
  float next = Limit(v);
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetDirection(SliderDirection d) {
  direction_ = d;
  UpdateVisuals();
}
void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
  // Set returns early when the value itself stays the same, yet its place in the range has moved:
  // 5 in 0 to 10 sits at 0.5, but at 0.25 once the maximum is 20.
  UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  if (max_ == min_) return 0;
  // Also works with swapped limits: minimum 10, maximum 0 and value 8 give -2 / -10 = 0.2.
  return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) { SetValue(min_ + (max_ - min_) * std::clamp(n, 0.f, 1.f)); }

void Slider::UpdateVisuals() {
  int axis = AxisOf(direction_);
  float n = normalizedValue();
  if (LayoutRect* f = fillRect.get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    if (Reversed(direction_))
      At(lo, axis) = 1 - n;
    else
      At(hi, axis) = n;
    f->SetAnchorMin(lo);
    f->SetAnchorMax(hi);
  }
  if (LayoutRect* h = handleRect.get()) {
    Vector2 lo{0, 0}, hi{1, 1};
    // Both anchors meet at one point on the axis, so the handle marks a position and does not
    // stretch with the value.
    At(lo, axis) = At(hi, axis) = Reversed(direction_) ? 1 - n : n;
    h->SetAnchorMin(lo);
    h->SetAnchorMax(hi);
  }
}

void Slider::FollowPointer(const PointerEvent& e) {
  // The track is the area the handle (or the fill) moves in.
  LayoutRect* track = nullptr;
  if (LayoutRect* h = handleRect.get()) track = h->parentLayout();
  if (!track)
    if (LayoutRect* f = fillRect.get()) track = f->parentLayout();
  if (!track) track = LayoutRectOf(this);
  if (!track) return;
  Vector2 local;
  if (!track->ScreenPointToLocalPoint(e.position, EventCameraFor(this), local)) return;
  Rect r = track->rect();
  int axis = AxisOf(direction_);
  float size = At(r.size(), axis);
  if (size <= 0) return;
  // The track's own origin is subtracted first: with x at -100 and width 200, a local 50 gives 150
  // / 200 = 0.75, or 0.25 when reversed.
  float n = std::clamp((At(local, axis) - (axis == 0 ? r.x : r.y)) / size, 0.f, 1.f);
  SetNormalizedValue(Reversed(direction_) ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEvent& e) {
  if (e.button == PointerButton::Left && IsInteractable()) FollowPointer(e);
}

void Slider::OnDrag(PointerEvent& e) {
  if (e.button == PointerButton::Left && IsInteractable()) FollowPointer(e);
}

}  // namespace engine
