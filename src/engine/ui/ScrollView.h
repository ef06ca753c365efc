#pragma once
// A scroll-view control: dragging inside the viewport moves the content rectangle along the
// allowed axes. With elastic movement the content can be pulled past its edges with growing
// resistance and springs back when released; clamped movement never lets it past; inertia keeps
// it gliding after a release.
#include "engine/Component.h"
#include "engine/input/PointerEvent.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class LayoutRect;
class Scrollbar;

enum class ScrollMovement { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollView : public Behaviour,
                   public PotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
 public:
  std::string TypeName() const override { return "ScrollView"; }

  Ref<LayoutRect> content;
  Ref<LayoutRect> viewport;  // none: this object's own rectangle
  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;  // seconds the spring-back takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  UiEvent<Vector2> onValueChanged;  // the normalized position, when the content moved

  Vector2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  // 0 to 1 along each axis: (0, 0) shows the content's lower-left corner.
  Vector2 normalizedPosition();
  void SetNormalizedPosition(Vector2 p);

  void OnInitializePotentialDrag(PointerEvent& e) override;
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;

 protected:
  void OnDisable() override;
  void OnLateFrame() override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
  };
  LayoutRect* view() const;
  void UpdateBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentPosition(Vector2 p);
  void SetAxisNormalized(int axis, float value);
  void UpdateScrollbars();

  Bounds viewBounds_, contentBounds_;
  Vector2 velocity_, pointerStart_, contentStart_, prevPosition_;
  bool dragging_ = false;
  bool hasPrev_ = false;
};

}  // namespace engine
