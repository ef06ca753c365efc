#pragma once
// A value between a minimum and a maximum, always kept inside them (and whole when asked), shown
// by a fill rectangle and a handle, and set by pressing or dragging along the slider.
#include "engine/input/PointerEvent.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class LayoutRect;

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public PointerDownHandler, public PotentialDragHandler, public DragHandler {
 public:
  std::string TypeName() const override { return "Slider"; }

  Ref<LayoutRect> fillRect;
  Ref<LayoutRect> handleRect;
  UiEvent<float> onValueChanged;

  SliderDirection direction() const { return direction_; }
  void SetDirection(SliderDirection d);
  float minValue() const { return min_; }
  void SetMinValue(float v);
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool on);

  float value() const { return value_; }
  // Limited to the range (and rounded to a whole number when asked); the event is raised only
  // when the stored value changes.
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float n);

  void OnPointerDown(PointerEvent& e) override;
  void OnInitializePotentialDrag(PointerEvent& e) override { e.useDragThreshold = false; }
  void OnDrag(PointerEvent& e) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  float Limit(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void FollowPointer(const PointerEvent& e);

  SliderDirection direction_ = SliderDirection::LeftToRight;
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

}  // namespace engine
