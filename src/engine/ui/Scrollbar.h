#pragma once
// A handle that slides along a track: its value (0 to 1) is the position, its size (0 to 1)
// the fraction of the track the handle covers. A scroll-view control keeps it in step.
#include "engine/input/PointerEvent.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class LayoutRect;

class Scrollbar : public Selectable,
                  public PointerDownHandler,
                  public PotentialDragHandler,
                  public DragHandler {
 public:
  std::string TypeName() const override { return "Scrollbar"; }

  Ref<LayoutRect> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  void SetSize(float s);
  // 0 or 1: any value; more: the value moves in that many steps.
  int numberOfSteps() const { return steps_; }
  void SetNumberOfSteps(int n);

  void OnPointerDown(PointerEvent& e) override;
  void OnInitializePotentialDrag(PointerEvent& e) override { e.useDragThreshold = false; }
  void OnDrag(PointerEvent& e) override;

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void FollowPointer(const PointerEvent& e);

  float value_ = 0, size_ = 0.2f;
  int steps_ = 0;
};

}  // namespace engine
