#pragma once
// The placement of a UI object inside its parent's rectangle. The anchors are fractions of the
// parent's rectangle (equal anchors pin a point, different anchors stretch with the parent); the
// pivot is the fraction of this rectangle that sits at the anchored position, which is measured
// from the anchor reference point. The size is the parent's stretch plus the size delta.
//
// The anchored values are what is stored; the local position the Transform base uses for world
// placement follows from them and the parent's rectangle. A parent whose rectangle changes moves
// its children at once; a re-parented object catches up when it is next asked for a position and
// in the UI pass of every frame.
#include "engine/Transform.h"

namespace engine {

class Camera;

enum class RectAxis { Horizontal = 0, Vertical = 1 };

// Implemented by a component that follows the size of its object's layout rectangle; called
// (while the component is active and enabled) after the size has changed.
struct RectSizeListener {
  virtual ~RectSizeListener() = default;
  virtual void OnRectSizeChanged() = 0;
};

class LayoutRect : public Transform {
 public:
  std::string TypeName() const override { return "LayoutRect"; }

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z}; }
  void SetAnchoredPosition3D(Vector3 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  // The corners of this rectangle relative to the anchors: lower left and upper right.
  Vector2 offsetMin() const { return anchoredPosition_ - sizeDelta_.Scale(pivot_); }
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const { return anchoredPosition_ + sizeDelta_.Scale(Vector2::One() - pivot_); }
  void SetOffsetMax(Vector2 v);
  // Sets the size along one axis to `size`, keeping the anchors (changes the size delta only).
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);

  // This rectangle in its own local space: its lower-left corner is at -pivot * size.
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // The parent's rectangle in the parent's local space; a zero rectangle without a parent rectangle.
  Rect parentRect() const;
  LayoutRect* parentLayout() const;

  // World placement, brought up to date with the anchored values first.
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  // World corners: lower left, upper left, upper right, lower right.
  void GetWorldCorners(Vector3 out[4]) const;

  // The screen point as a local point of this rectangle, seen through `camera` (nullptr: UI drawn
  // over the screen). False when the view ray runs parallel to the rectangle's plane.
  bool ScreenPointToLocalPoint(Vector2 screen, const Camera* camera, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen, const Camera* camera) const;

  // Recomputes the local position from the anchored values, for this object and (when `deep`)
  // every layout rectangle below it.
  void Refresh(bool deep = true);

 protected:
  void Changed() override;

 private:
  Vector2 AnchorReference(const Rect& parent) const;
  void SyncChain() const;
  void Moved(bool rectChanged);
  void SizeChanged();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  Vector3 derivedLocal_{};      // the local position last derived from the anchored values
  Vector2 lastSize_{100, 100};  // the size listeners were last told of
};

}  // namespace engine
