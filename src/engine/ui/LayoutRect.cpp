/*
 * Derives a rectangle's size and local position from its parent's rectangle and its own anchors,
 * pivot, size delta and anchored position. Sizes are computed on demand up the chain of parents,
 * while the local position is stored and must be refreshed. Setters therefore refresh on the spot,
 * and world-space queries first bring the whole chain up to date. Changed works the other way,
 * turning a directly set local position back into an anchored one.
 */
#include "engine/ui/LayoutRect.h"

#include <cmath>

#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/SceneObject.h"

namespace engine {

namespace {
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

LayoutRect* LayoutRect::parentLayout() const { return dynamic_cast<LayoutRect*>(parentTransform()); }

Rect LayoutRect::parentRect() const {
  LayoutRect* p = parentLayout();
  return p ? p->rect() : Rect{};
}

// In local units with the pivot as origin. A parent 400 wide, anchors 0 and 1 and a delta of -20
// give a width of 380, and a centred pivot puts the left edge at -190.
Rect LayoutRect::rect() const {
  Rect pr = parentRect();
  Vector2 size = pr.size().Scale(anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The point from which the anchored position is measured: the pivot's fraction of the way between
// the anchors, in the parent's local units.
Vector2 LayoutRect::AnchorReference(const Rect& p) const {
  Vector2 anchor = anchorMin_ + (anchorMax_ - anchorMin_).Scale(pivot_);
  return Vector2{p.x, p.y} + p.size().Scale(anchor);
}

void LayoutRect::Refresh(bool deep) {
  Rect parent = parentRect();
  Vector2 local = AnchorReference(parent) + anchoredPosition_;
  localPosition_.x = local.x;
  localPosition_.y = local.y;
  // Remembered so that Changed can tell a position derived here from one set from outside.
  derivedLocal_ = localPosition_;
  Vector2 size = parent.size().Scale(anchorMax_ - anchorMin_) + sizeDelta_;
  if (size != lastSize_) {
    // Stored before the listeners run, so a listener that causes another refresh is not called
    // again for the same size.
    lastSize_ = size;
    SizeChanged();
  }
  if (!deep) return;
  if (SceneObject* o = sceneObject())
    for (const auto& ch : o->children())
      if (auto* r = dynamic_cast<LayoutRect*>(ch->transform())) r->Refresh(true);
}

void LayoutRect::SizeChanged() {
  SceneObject* o = sceneObject();
  if (!o) return;
  // A copy, because listeners may add or remove components while the loop runs.
  auto comps = o->components();
  for (auto& c : comps) {
    auto* l = dynamic_cast<RectSizeListener*>(c.get());
    auto* b = dynamic_cast<Behaviour*>(c.get());
    if (l && !c->IsDestroyed() && (!b || b->isActiveAndEnabled()))
      App::Guard([l] { l->OnRectSizeChanged(); });
  }
}

void LayoutRect::SyncChain() const {
  // Top-down, so each level sees its parent's current placement.
  LayoutRect* chain[64];
  int n = 0;
  for (LayoutRect* r = const_cast<LayoutRect*>(this); r && n < 64; r = r->parentLayout()) chain[n++] = r;
  for (int i = n - 1; i >= 0; --i) chain[i]->Refresh(false);
}

void LayoutRect::Changed() {
  // A local position set through the Transform base moves the anchored position along.
  if (localPosition_ == derivedLocal_) return;
  // The inverse of Refresh: with the reference at 50, a local x of 80 becomes an anchored x of 30.
  Vector2 ref = AnchorReference(parentRect());
  anchoredPosition_ = Vector2{localPosition_.x, localPosition_.y} - ref;
  derivedLocal_ = localPosition_;
}

// Moving alone changes no size or pivot, so the children's local positions still hold and only a
// changed rectangle needs the deep refresh.
void LayoutRect::Moved(bool rectChanged) {
  SceneChanges::Note();
  Refresh(rectChanged);
}

void LayoutRect::SetAnchorMin(Vector2 v) {
  // An equal value still refreshes this level, since the parent may have changed meanwhile, but
  // notes no scene change. The other setters with this test do the same.
  if (anchorMin_ == v) return Refresh(false);
  anchorMin_ = v;
  Moved(true);
}
void LayoutRect::SetAnchorMax(Vector2 v) {
  if (anchorMax_ == v) return Refresh(false);
  anchorMax_ = v;
  Moved(true);
}
void LayoutRect::SetPivot(Vector2 v) {
  if (pivot_ == v) return Refresh(false);
  pivot_ = v;
  Moved(true);
}
void LayoutRect::SetAnchoredPosition(Vector2 v) {
  anchoredPosition_ = v;
  Moved(false);
}
void LayoutRect::SetAnchoredPosition3D(Vector3 v) {
  anchoredPosition_ = {v.x, v.y};
  localPosition_.z = v.z;
  Moved(false);
}
void LayoutRect::SetSizeDelta(Vector2 v) {
  if (sizeDelta_ == v) return Refresh(false);
  sizeDelta_ = v;
  Moved(true);
}

void LayoutRect::SetOffsetMin(Vector2 v) {
  Vector2 shift = v - offsetMin();
  sizeDelta_ = sizeDelta_ - shift;
  anchoredPosition_ = anchoredPosition_ + shift.Scale(Vector2::One() - pivot_);
  Moved(true);
}

// The mirror case, with the lower left corner fixed: the same shift adds 10 to the width and moves
// the pivot by 2.5.
void LayoutRect::SetOffsetMax(Vector2 v) {
  Vector2 shift = v - offsetMax();
  sizeDelta_ = sizeDelta_ + shift;
  anchoredPosition_ = anchoredPosition_ + shift.Scale(pivot_);
  Moved(true);
}

// Solves the size formula for the delta: 250 wide in a 400 parent with anchors 0 and 0.5 needs 250
// - 200 = 50. The anchored position stays, so the rectangle grows about its pivot.
void LayoutRect::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  Vector2 parent = parentRect().size();
  if (axis == RectAxis::Horizontal)
    sizeDelta_.x = size - parent.x * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parent.y * (anchorMax_.y - anchorMin_.y);
  Moved(true);
}

Vector3 LayoutRect::position() const {
  SyncChain();
  return Transform::position();
}

void LayoutRect::SetPosition(Vector3 world) {
  SyncChain();
  Transform::SetPosition(world);
}

Vector3 LayoutRect::TransformPoint(Vector3 local) const {
  SyncChain();
  return Transform::TransformPoint(local);
}

Vector3 LayoutRect::InverseTransformPoint(Vector3 world) const {
  SyncChain();
  return Transform::InverseTransformPoint(world);
}

// Corners run from lower left through upper left and upper right to lower right.
void LayoutRect::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  SyncChain();
  out[0] = Transform::TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = Transform::TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = Transform::TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = Transform::TransformPoint({r.xMax(), r.yMin(), 0});
}

bool LayoutRect::ScreenPointToLocalPoint(Vector2 screen, const Camera* camera, Vector2& local) const {
  // Without a camera, screen pixels are world units, so the ray runs straight along z through the
  // point.
  Ray ray = camera ? camera->ScreenPointToRay(screen) : Ray{{screen.x, screen.y, -1000}, {0, 0, 1}};
  SyncChain();
  Vector3 origin = Transform::position();
  Vector3 normal = rotation().Rotate({0, 0, 1});
  float facing = Dot(ray.direction, normal);
  // A ray parallel to the rectangle's plane has no single meeting point, and the division below
  // would blow up.
  if (std::fabs(facing) < 1e-6f) return false;
  float t = Dot(origin - ray.origin, normal) / facing;
  Vector3 hit = ray.origin + ray.direction * t;
  Vector3 p = Transform::InverseTransformPoint(hit);
  local = {p.x, p.y};
  return true;
}

bool LayoutRect::ContainsScreenPoint(Vector2 screen, const Camera* camera) const {
  Vector2 local;
  // `local` is set only on success, so the order of this test matters.
  return ScreenPointToLocalPoint(screen, camera, local) && rect().Contains(local);
}

}  // namespace engine
