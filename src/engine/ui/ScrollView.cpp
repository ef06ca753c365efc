/*
 * Scrolls a content rectangle inside a view by changing its anchored position. Drag events place
 * the content directly, and OnLateFrame then adds spring-back or inertia, measures the drag speed
 * and reports movement to the scrollbars and listeners. Both work from viewBounds_ and
 * contentBounds_, which are held in the view's local space and go stale when the content moves, so
 * UpdateBounds has to run before they are read.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Each unit pulled past an edge moves the content less; never more than the view's size.
float RubberDelta(float over, float viewSize) {
  // A view without size would mean dividing by zero. Otherwise, for a view of 100, a pull of 100
  // gives about 35.
  if (viewSize <= 0) return over;
  return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// A critically damped spring: `decay` approximates exp(-x), and `velocity` carries the motion from
// one frame to the next. The lower limit on smoothTime keeps omega finite.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {  // overshot: stop at the target
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}
}  // namespace

LayoutRect* ScrollView::view() const {
  if (LayoutRect* v = viewport.get()) return v;
  return LayoutRectOf(this);
}

void ScrollView::UpdateBounds() {
  LayoutRect* v = view();
  LayoutRect* c = content.get();
  if (!v) return;
  Rect vr = v->rect();
  viewBounds_ = {{vr.xMin(), vr.yMin()}, {vr.xMax(), vr.yMax()}};
  if (!c) {
    contentBounds_ = {};
    return;
  }
  Vector3 corners[4];
  // Going through world corners takes the content's rotation and scale into account; the bounds
  // are the box around all four points in view space.
  c->GetWorldCorners(corners);
  Vector2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector2 hi{-lo.x, -lo.y};
  for (auto& w : corners) {
    Vector3 p = v->InverseTransformPoint(w);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view behaves as if it were as large as the view, placed by its pivot.
  Vector2 size = hi - lo, centre = (lo + hi) * 0.5f, viewSize = viewBounds_.size();
  Vector2 pivot = c->pivot();
  for (int a = 0; a < 2; ++a) {
    float excess = At(viewSize, a) - At(size, a);
    if (excess > 0) {
      // Keeps the pivot side in place while the box grows. With view 100, content 60 and pivot 1,
      // the excess is 40 and the centre drops by 20, so the upper edge stays where it was.
      At(centre, a) -= excess * (At(pivot, a) - 0.5f);
      At(size, a) = At(viewSize, a);
    }
  }
  contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// The correction that brings the content back over the view after a move by `delta`; zero on an
// axis that is fine or not scrollable. With view 0 to 100 and content 0 to 300, a delta of 20
// opens a gap on the left and yields -20.
Vector2 ScrollView::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == ScrollMovement::Unrestricted) return offset;
  Vector2 lo = contentBounds_.min, hi = contentBounds_.max;
  if (horizontal) {
    lo.x += delta.x;
    hi.x += delta.x;
    float maxOffset = viewBounds_.max.x - hi.x, minOffset = viewBounds_.min.x - lo.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    lo.y += delta.y;
    hi.y += delta.y;
    float maxOffset = viewBounds_.max.y - hi.y, minOffset = viewBounds_.min.y - lo.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

// An axis that does not scroll keeps its current value, whatever the caller passes.
void ScrollView::SetContentPosition(Vector2 p) {
  LayoutRect* c = content.get();
  if (!c) return;
  Vector2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p == cur) return;
  c->SetAnchoredPosition(p);
  UpdateBounds();
}

void ScrollView::OnInitializePotentialDrag(PointerEvent& e) {
  // Drops the speed left over from earlier scrolling, so the content stops gliding.
  if (e.button == PointerButton::Left) velocity_ = {};
}

void ScrollView::OnBeginDrag(PointerEvent& e) {
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !content || !view()) return;
  UpdateBounds();
  // If the pointer cannot be projected onto the view, no drag starts and OnDrag ignores the events
  // that follow.
  if (!view()->ScreenPointToLocalPoint(e.position, EventCameraFor(this), pointerStart_)) return;
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollView::OnDrag(PointerEvent& e) {
  if (!dragging_ || e.button != PointerButton::Left || !isActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!view()->ScreenPointToLocalPoint(e.position, EventCameraFor(this), local)) return;
  UpdateBounds();
  // Measured from the start of the drag rather than the last event, so corrections made on the way
  // do not add up. The view serves as the frame because it stays put while the content moves.
  Vector2 pos = contentStart_ + (local - pointerStart_);
  // The bounds describe the content where it is now, so the delta is taken from its current
  // position, not from the drag's start.
  Vector2 offset = CalculateOffset(pos - content->anchoredPosition());
  pos = pos + offset;
  if (movementType == ScrollMovement::Elastic) {
    Vector2 viewSize = viewBounds_.size();
    // The offset has already put the content on the edge; this gives back the damped part. Pulled
    // 100 too far in a view of 100, it ends about 35 past the edge.
    for (int a = 0; a < 2; ++a)
      if (At(offset, a) != 0) At(pos, a) -= RubberDelta(At(offset, a), At(viewSize, a));
  }
  SetContentPosition(pos);
}

void ScrollView::OnEndDrag(PointerEvent& e) {
  if (e.button == PointerButton::Left) dragging_ = false;
}

void ScrollView::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollView::OnLateFrame() {
  LayoutRect* c = content.get();
  if (!c || !view()) return;
  UpdateBounds();
  float dt = time().unscaledDeltaTime;
  Vector2 offset = CalculateOffset({});
  if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 pos = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      // Decided per axis: one can spring back while the other still glides. The spring starts from
      // the current scroll speed.
      if (movementType == ScrollMovement::Elastic && At(offset, a) != 0) {
        float speed = At(velocity_, a);
        At(pos, a) = SmoothDamp(At(pos, a), At(pos, a) + At(offset, a), speed, elasticity, dt);
        At(velocity_, a) = std::fabs(speed) < 1 ? 0 : speed;
      } else if (inertia) {
        // The rate is the share of speed kept per second, whatever the frame rate: 0.25 over half
        // a second keeps half. Below 1 unit per second the motion ends.
        At(velocity_, a) *= std::pow(decelerationRate, dt);
        if (std::fabs(At(velocity_, a)) < 1) At(velocity_, a) = 0;
        At(pos, a) += At(velocity_, a) * dt;
      } else {
        At(velocity_, a) = 0;
      }
    }
    if (movementType == ScrollMovement::Clamped) pos = pos + CalculateOffset(pos - c->anchoredPosition());
    SetContentPosition(pos);
  }
  Vector2 now = c->anchoredPosition();
  // Speed for the glide after release, blended to smooth out uneven frames: a frame of 0.02 s
  // takes in 20% of the new value, one of 0.1 s or longer all of it.
  if (dragging_ && inertia && dt > 0 && hasPrev_) {
    Vector2 v = (now - prevPosition_) / dt;
    velocity_ = Vector2::Lerp(velocity_, v, std::min(dt * 10, 1.f));
  }
  // Comparing positions also catches moves made by other code, reported here once per frame. The
  // first pass sets the scrollbars but raises no event, having nothing to compare with.
  if (!hasPrev_ || now != prevPosition_) {
    UpdateScrollbars();
    if (hasPrev_) onValueChanged.Invoke(normalizedPosition());
  }
  prevPosition_ = now;
  hasPrev_ = true;
}

Vector2 ScrollView::normalizedPosition() {
  UpdateBounds();
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    float csize = At(contentBounds_.max, a) - At(contentBounds_.min, a);
    float vsize = At(viewBounds_.max, a) - At(viewBounds_.min, a);
    float cmin = At(contentBounds_.min, a), vmin = At(viewBounds_.min, a);
    // Content that fits has no hidden part to divide by, so the result is just 0 or 1. Otherwise
    // content from -50 to 250 in a view from 0 to 100 gives 50 / 200 = 0.25.
    if (csize <= vsize)
      At(out, a) = vmin > cmin ? 1.f : 0.f;
    else
      At(out, a) = (vmin - cmin) / (csize - vsize);
  }
  return out;
}

void ScrollView::SetAxisNormalized(int axis, float value) {
  LayoutRect* c = content.get();
  if (!c) return;
  UpdateBounds();
  float hidden = At(contentBounds_.max, axis) - At(contentBounds_.min, axis) -
                 (At(viewBounds_.max, axis) - At(viewBounds_.min, axis));
  // The inverse of normalizedPosition: with 200 hidden and a view starting at 0, the value 0.25
  // puts the content's lower edge at -50. The anchored position then moves by the difference.
  float wantedMin = At(viewBounds_.min, axis) - value * hidden;
  Vector2 p = c->anchoredPosition();
  At(p, axis) += wantedMin - At(contentBounds_.min, axis);
  // Tiny differences are ignored, which also leaves the current speed alone; a real jump stops
  // motion on both axes.
  if (std::fabs(At(p, axis) - At(c->anchoredPosition(), axis)) > 0.01f) {
    c->SetAnchoredPosition(p);
    velocity_ = {};
    UpdateBounds();
  }
}

void ScrollView::SetNormalizedPosition(Vector2 p) {
  SetAxisNormalized(0, p.x);
  SetAxisNormalized(1, p.y);
}

void ScrollView::UpdateScrollbars() {
  // Comes first because it refreshes the bounds that the sizes below are read from.
  Vector2 n = normalizedPosition();
  Vector2 csize = contentBounds_.size(), vsize = viewBounds_.size();
  if (Scrollbar* h = horizontalScrollbar.get()) {
    // The handle shows the visible share: a view of 100 over content of 400 gives 0.25. Empty
    // content fills the bar.
    h->SetSize(csize.x > 0 ? std::clamp(vsize.x / csize.x, 0.f, 1.f) : 1);
    h->SetValueWithoutNotify(n.x);
  }
  if (Scrollbar* v = verticalScrollbar.get()) {
    v->SetSize(csize.y > 0 ? std::clamp(vsize.y / csize.y, 0.f, 1.f) : 1);
    v->SetValueWithoutNotify(n.y);
  }
}

}  // namespace engine
