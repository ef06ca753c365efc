/*
 * Sizes and places UI rectangles in one walk from a root down. At each active object the fitters
 * first settle its own rectangle, then its layout group places the children, and then the walk
 * enters those children, so a group works from a rectangle that is already fitted. Rows and
 * columns ask each child for its minimum, preferred and flexible sizes, and a nested group answers
 * from its own children; grids give every child the same cell instead. A shared count of layout
 * components tells whether the walk is worth making.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LinearLayout.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {

// Axis 0 is horizontal and 1 is vertical, so `1 - axis` is the other one; this lets rows and
// columns share their code.
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Get(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

struct Sizes {
  Vector2 min, preferred, flexible;
};

// The first active and enabled component of the kind, or nullptr; further ones on the same object
// have no effect on layout.
template <class T>
T* Enabled(const SceneObject* o) {
  for (T* c : o->GetComponents<T>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

// The children a group lays out: active ones with a layout rectangle, not ignoring layout.
std::vector<LayoutRect*> LayoutChildren(const SceneObject* o) {
  std::vector<LayoutRect*> out;
  for (const auto& ch : o->children()) {
    if (!ch->activeInHierarchy()) continue;
    auto* r = dynamic_cast<LayoutRect*>(ch->transform());
    if (!r) continue;
    if (LayoutElement* le = Enabled<LayoutElement>(ch.get()); le && le->ignoreLayout) continue;
    out.push_back(r);
  }
  return out;
}

// What a child asks of its parent's layout.
Sizes SizesOf(const LayoutRect* r) {
  const SceneObject* o = r->sceneObject();
  Sizes s;
  // This recurses through nested groups: a row's PreferredSize calls SizesOf for its children,
  // which may be groups themselves.
  if (LayoutGroup* g = Enabled<LayoutGroup>(o)) {
    s.min = g->MinSize();
    s.preferred = g->PreferredSize();
  } else {
    s.preferred = r->size();
  }
  // Read after the group so that the element's figures win. Zero is a real override; a negative
  // value leaves the figure above in place.
  if (LayoutElement* le = Enabled<LayoutElement>(o)) {
    if (le->minWidth >= 0) s.min.x = le->minWidth;
    if (le->minHeight >= 0) s.min.y = le->minHeight;
    if (le->preferredWidth >= 0) s.preferred.x = le->preferredWidth;
    if (le->preferredHeight >= 0) s.preferred.y = le->preferredHeight;
    if (le->flexibleWidth >= 0) s.flexible.x = le->flexibleWidth;
    if (le->flexibleHeight >= 0) s.flexible.y = le->flexibleHeight;
  }
  // Preferred never falls below the minimum: a minimum of 50 with a preferred size of 30 gives 50.
  s.preferred = {std::max(s.preferred.x, s.min.x), std::max(s.preferred.y, s.min.y)};
  return s;
}

// Puts a child's rectangle at `x` from the parent's left and `y` from its top, at size w x h.
void Place(LayoutRect* child, float x, float y, float w, float h) {
  // With both anchors on the parent's top left corner the parent's size drops out, and the size
  // delta is the size itself.
  child->SetAnchorMin({0, 1});
  child->SetAnchorMax({0, 1});
  child->SetSizeDelta({w, h});
  Vector2 p = child->pivot();
  // The anchored position is that of the pivot, and y points up. For x = 10, y = 20, size 100x40
  // and a centred pivot it is (60, -40).
  child->SetAnchoredPosition({x + w * p.x, -(y + h * (1 - p.y))});
}

void Fit(SceneObject* o) {
  LayoutRect* r = dynamic_cast<LayoutRect*>(o->transform());
  if (!r) return;
  if (ContentSizeFitter* f = Enabled<ContentSizeFitter>(o)) {
    // Both sizes are read before either axis is changed, so fitting the width does not alter the
    // height used below.
    Sizes s = SizesOf(r);
    if (f->horizontalFit != FitMode::Unconstrained)
      r->SetSizeWithCurrentAnchors(RectAxis::Horizontal,
                                   f->horizontalFit == FitMode::MinSize ? s.min.x : s.preferred.x);
    if (f->verticalFit != FitMode::Unconstrained)
      r->SetSizeWithCurrentAnchors(RectAxis::Vertical,
                                   f->verticalFit == FitMode::MinSize ? s.min.y : s.preferred.y);
  }
  // Runs after the size fitter, so the ratio is applied to the fitted size. The ratio is width
  // over height and is also a divisor, hence the test for a positive value.
  if (AspectRatioFitter* a = Enabled<AspectRatioFitter>(o); a && a->aspectRatio > 0) {
    Vector2 size = r->size();
    switch (a->aspectMode) {
      case AspectMode::WidthControlsHeight:
        r->SetSizeWithCurrentAnchors(RectAxis::Vertical, size.x / a->aspectRatio);
        break;
      case AspectMode::HeightControlsWidth:
        r->SetSizeWithCurrentAnchors(RectAxis::Horizontal, size.y * a->aspectRatio);
        break;
      case AspectMode::FitInParent:
      case AspectMode::EnvelopeParent: {
        Vector2 parent = r->parentRect().size();
        // A 400x200 parent with ratio 1 gives 200 < 400, so the height decides and the result is
        // 200x200. EnvelopeParent takes the opposite choice and gets 400x400, covering the parent.
        bool widthLimits = parent.y * a->aspectRatio < parent.x;
        if (a->aspectMode == AspectMode::EnvelopeParent) widthLimits = !widthLimits;
        Vector2 want = widthLimits ? Vector2{parent.y * a->aspectRatio, parent.y}
                                   : Vector2{parent.x, parent.x / a->aspectRatio};
        // With anchors at the parent's corners the size is the parent's plus the delta, so `want -
        // parent` yields exactly `want`: 200 - 400 = -200 for the width above.
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetAnchoredPosition({0, 0});
        r->SetSizeDelta(want - parent);
        break;
      }
      case AspectMode::None:
        break;
    }
  }
}

// The order matters: Arrange reads the size that Fit has set, and the children are visited once
// their parent has placed them. An inactive object ends the walk for its whole subtree.
void Walk(SceneObject* o) {
  if (!o->activeInHierarchy()) return;
  Fit(o);
  if (LayoutGroup* g = Enabled<LayoutGroup>(o)) g->Arrange();
  // Walks a copy of the list, since resizing runs size listeners, whose code may add or remove
  // children.
  auto children = o->children();
  for (auto& ch : children) Walk(ch.get());
}

}  // namespace

void ApplyLayout(SceneObject* root) {
  if (root) Walk(root);
}

namespace {
// Templates may be read on loader threads, so the count is atomic.
std::atomic<int> gLayoutComponents{0};
}  // namespace
// Relaxed order is enough, as the count guards no other data.
LayoutPresence::LayoutPresence() noexcept { gLayoutComponents.fetch_add(1, std::memory_order_relaxed); }
// A copied component is one more component whose destructor will subtract, so copying must add as
// well. Moves come here too, because declaring this constructor suppresses the implicit move.
LayoutPresence::LayoutPresence(const LayoutPresence&) noexcept {
  gLayoutComponents.fetch_add(1, std::memory_order_relaxed);
}
LayoutPresence::~LayoutPresence() { gLayoutComponents.fetch_sub(1, std::memory_order_relaxed); }
bool LayoutPresence::Any() noexcept { return gLayoutComponents.load(std::memory_order_relaxed) > 0; }

void LayoutGroup::OnCreate() { EnsureLayoutRect(sceneObject()); }

// ---------------------------------------------------------------------------------------------
// Grid

namespace {
struct GridShape {
  int cols = 1, rows = 1;
};

// A cell count computed in floats: at least 1, and within int however large (or NaN) the
// figures a template gave.
int CountOf(double cells) {
  // Written as a negation so that NaN, for which each comparison is false, also ends up as 1.
  if (!(cells >= 1)) return 1;
  // Converting a double beyond int's range is undefined, so large counts stop here.
  if (cells >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(cells);
}

// Lines needed for n cells at `per` cells a line (n >= 0, per >= 1), without overflow near INT_MAX.
int LinesFor(int n, int per) { return std::max(1, n / per + (n % per != 0 ? 1 : 0)); }

GridShape ShapeFor(const GridLayout& g, int n, Vector2 size) {
  const LayoutPadding& p = g.padding;
  int cols = 1, rows = 1;
  auto fitting = [](float space, float cell, float gap) {
    float pitch = cell + gap;
    // n cells take n - 1 gaps, so one gap is added to the space before dividing by the pitch: 320
    // wide with cells of 100 and gaps of 10 gives 330 / 110 = 3. The small addend keeps rounding
    // from losing a cell that just fits.
    return pitch > 0 ? CountOf(std::floor((space + gap + 0.001f) / pitch)) : 1;
  };
  if (g.constraint == GridConstraint::FixedColumnCount) {
    cols = std::max(1, g.constraintCount);
    rows = LinesFor(n, cols);
  } else if (g.constraint == GridConstraint::FixedRowCount) {
    rows = std::max(1, g.constraintCount);
    cols = LinesFor(n, rows);
  } else {
    cols = fitting(size.x - p.left - p.right, g.cellSize.x, g.spacing.x);
    rows = fitting(size.y - p.top - p.bottom, g.cellSize.y, g.spacing.y);
  }
  // The count along the start axis is limited to the number of children, and the other count
  // follows from it. Five children with room for three columns give 3x2; two children with the
  // same room give 2x1.
  if (g.startAxis == GridAxis::Horizontal) {
    cols = std::clamp(cols, 1, std::max(n, 1));
    rows = LinesFor(n, cols);
  } else {
    rows = std::clamp(rows, 1, std::max(n, 1));
    cols = LinesFor(n, rows);
  }
  return {cols, rows};
}

// Gaps lie between cells only: three columns of 100 with gaps of 10 take 320, plus the padding.
Vector2 BlockSize(const GridLayout& g, int cols, int rows) {
  return {static_cast<float>(cols) * g.cellSize.x + static_cast<float>(std::max(cols - 1, 0)) * g.spacing.x +
              g.padding.left + g.padding.right,
          static_cast<float>(rows) * g.cellSize.y + static_cast<float>(std::max(rows - 1, 0)) * g.spacing.y +
              g.padding.top + g.padding.bottom};
}
}  // namespace

Vector2 GridLayout::MinSize() const {
  int n = static_cast<int>(LayoutChildren(sceneObject()).size());
  if (constraint == GridConstraint::FixedColumnCount) {
    const int cols = std::max(1, constraintCount);
    return BlockSize(*this, cols, LinesFor(n, cols));
  }
  return BlockSize(*this, 1, 1);
}

Vector2 GridLayout::PreferredSize() const {
  int n = static_cast<int>(LayoutChildren(sceneObject()).size());
  LayoutRect* r = LayoutRectOf(this);
  GridShape s;
  if (constraint == GridConstraint::Flexible) {
    // As wide as the rectangle allows, as tall as the rows that width needs.
    s = ShapeFor(*this, n, r ? r->size() : Vector2{});
  } else {
    // The size is read only for a flexible grid, so an empty one will do here.
    s = ShapeFor(*this, n, {});
  }
  return BlockSize(*this, s.cols, s.rows);
}

void GridLayout::Arrange() {
  LayoutRect* self = LayoutRectOf(this);
  if (!self) return;
  auto children = LayoutChildren(sceneObject());
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  Vector2 size = self->size();
  GridShape s = ShapeFor(*this, n, size);
  Vector2 block = BlockSize(*this, s.cols, s.rows);
  Vector2 align = AlignmentFraction(childAlignment);
  // The block already includes the padding, so the difference is pure slack: a 320 block in a 400
  // rectangle, centred, starts 40 after the left padding. The vertical fraction counts from the
  // bottom while `y0` counts from the top, hence `1 - align.y`.
  float x0 = padding.left + (size.x - block.x) * align.x;
  float y0 = padding.top + (size.y - block.y) * (1 - align.y);
  bool right = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
  bool lower = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
  for (int i = 0; i < n; ++i) {
    int cx, cy;
    if (startAxis == GridAxis::Horizontal) {
      cx = i % s.cols;
      cy = i / s.cols;
    } else {
      cy = i % s.rows;
      cx = i / s.rows;
    }
    // Mirrors the cell, not the order of the children. In three columns child 3 is at column 0 of
    // the second row, or at column 2 when filling from the right, so an unfinished row stays on
    // the start side.
    if (right) cx = s.cols - 1 - cx;
    if (lower) cy = s.rows - 1 - cy;
    Place(children[static_cast<size_t>(i)], x0 + (cellSize.x + spacing.x) * static_cast<float>(cx),
          y0 + (cellSize.y + spacing.y) * static_cast<float>(cy), cellSize.x, cellSize.y);
  }
}

// ---------------------------------------------------------------------------------------------
// Rows and columns

namespace {
// Adds the children up along the axis and takes the largest across it. A row of children 100 and
// 50 wide with spacing 10 is 160 wide before padding.
Vector2 LinearSize(const LinearLayout& g, int axis, bool preferred) {
  auto children = LayoutChildren(g.sceneObject());
  float along = 0, across = 0;
  for (LayoutRect* c : children) {
    Sizes s = SizesOf(c);
    Vector2 v = preferred ? s.preferred : s.min;
    along += Get(v, axis);
    across = std::max(across, Get(v, 1 - axis));
  }
  // The test matters because `size() - 1` is unsigned and would wrap round for an empty list.
  if (!children.empty()) along += g.spacing * static_cast<float>(children.size() - 1);
  Vector2 out;
  At(out, axis) = along;
  At(out, 1 - axis) = across;
  return out + Vector2{g.padding.left + g.padding.right, g.padding.top + g.padding.bottom};
}
}  // namespace

Vector2 LinearLayout::MinSize() const { return LinearSize(*this, axis_, false); }
Vector2 LinearLayout::PreferredSize() const { return LinearSize(*this, axis_, true); }

void LinearLayout::Arrange() {
  LayoutRect* self = LayoutRectOf(this);
  if (!self) return;
  auto children = LayoutChildren(sceneObject());
  if (children.empty()) return;
  // Reversed before the sizes are gathered, so `children`, `sizes` and `along` share one index
  // throughout.
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  const int a = axis_, c = 1 - axis_;
  Vector2 size = self->size();
  Vector2 padStart{padding.left, padding.top};
  Vector2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
  bool control[2] = {childControlWidth, childControlHeight};
  bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
  Vector2 alignLowerLeft = AlignmentFraction(childAlignment);
  // Fractions measured from the left and from the top, the way children are placed.
  Vector2 align{alignLowerLeft.x, 1 - alignLowerLeft.y};

  std::vector<Sizes> sizes;
  std::vector<float> along;
  float total = 0, flexSum = 0;
  for (LayoutRect* ch : children) {
    Sizes s = SizesOf(ch);
    // Forced expansion gives every child at least one share of the leftover, while a larger share
    // of its own is kept.
    if (expand[a]) At(s.flexible, a) = std::max(Get(s.flexible, a), 1.f);
    sizes.push_back(s);
    along.push_back(control[a] ? Get(s.preferred, a) : Get(ch->size(), a));
    total += along.back();
    flexSum += Get(s.flexible, a);
  }
  total += spacing * static_cast<float>(children.size() - 1);
  float leftover = Get(inner, a) - total;
  float slotExtra = 0, start = Get(padStart, a);
  // Two children of 100 and 50 in 300 leave 150. If the group controls their size, shares of 1 and
  // 2 make them 150 and 150; if it only expands, each slot gains 75 and the sizes stay. Otherwise
  // the whole run is shifted by the alignment. A negative leftover takes that last path too:
  // nothing shrinks, and a centred run overflows equally at both ends.
  if (leftover > 0 && control[a] && flexSum > 0) {
    for (size_t i = 0; i < children.size(); ++i) along[i] += leftover * Get(sizes[i].flexible, a) / flexSum;
  } else if (leftover > 0 && expand[a]) {
    slotExtra = leftover / static_cast<float>(children.size());
  } else {
    start += leftover * Get(align, a);
  }
  float pos = start;
  for (size_t i = 0; i < children.size(); ++i) {
    LayoutRect* ch = children[i];
    float crossSize = Get(ch->size(), c);
    // Expanding fills the inner space but never goes below the preferred size; otherwise the
    // preferred size is capped at that space, taken as 0 when the padding exceeds the rectangle.
    if (control[c])
      crossSize = expand[c] ? std::max(Get(sizes[i].preferred, c), Get(inner, c))
                            : std::min(Get(sizes[i].preferred, c), std::max(Get(inner, c), 0.f));
    float crossPos = Get(padStart, c) + (Get(inner, c) - crossSize) * Get(align, c);
    // A child keeps its size within a widened slot and sits there by the alignment: with 75 extra,
    // centring moves it 37.5.
    float inSlot = slotExtra * Get(align, a);
    Vector2 at, sz;
    At(at, a) = pos + inSlot;
    At(at, c) = crossPos;
    At(sz, a) = along[i];
    At(sz, c) = crossSize;
    Place(ch, at.x, at.y, sz.x, sz.y);
    pos += along[i] + slotExtra + spacing;
  }
}

}  // namespace engine
