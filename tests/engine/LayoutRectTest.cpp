/*
 * Checks how a rectangle's size and place follow from its anchors, pivot, size delta and anchored
 * position, and how setting one of the derived values writes back to these. Most tests hang a
 * child under a 400 x 200 parent, set the inputs and compare the results with numbers worked out
 * by hand. Others resize or swap the parent, map screen points into a rectangle, or derive a
 * canvas scale from the screen size. The device's screen size is shared state that some tests set
 * before they make a canvas.
 */
#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/Device.h"
#include "engine/TestApp.h"
#include "engine/ui/CanvasScaler.h"

using namespace engine;

namespace {

// Compares each axis with a tolerance of 0.001, as the layout arithmetic is in floats. The label
// tells which case of a table failed.
void ExpectNear(Vector2 a, Vector2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// A 400 x 200 parent whose local origin is its centre.
LayoutRect* MakeParent() {
  auto* p = SceneObject::Create("Parent");
  auto* r = EnsureLayoutRect(p);
  // There is no parent rectangle to stretch against, so the size delta is the whole size. The
  // edges lie at x = -200 and 200 and at y = -100 and 100, which the expected numbers below rely
  // on.
  r->SetSizeDelta({400, 200});
  return r;
}

// Anchors are fractions of the parent's size, and the size delta is added to the span between
// them. The expected rectangle is measured from the child's pivot, so its x is minus pivot.x times
// the width.
struct Case {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
  Rect rect;      // expected, in the child's own space
  Vector2 local;  // expected local position in the parent
};

}  // namespace

TEST(LayoutRect, RectangleAndPlacementInsideTheParent) {
  TestApp app;
  // Take "half stretched": the anchors span .25 to .75 of 400, so the width is 200 + 10 = 210, and
  // the height is 0 + 30. With the pivot at the lower right, the rectangle starts at (-210, 0).
  // The pivot's reference point lies at the right anchor, -200 + 0.75 * 400 = 100, which gives the
  // local position (100, 0).
  const Case cases[] = {
      {"fixed centre",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {100, 50},
       {10, 20},
       {-50, -25, 100, 50},
       {10, 20}},
      {"fixed lower left, pivot at its corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {100, 50},
       {10, 20},
       {0, 0, 100, 50},
       {-190, -80}},
      {"stretched both ways, inset",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {-20, -10},
       {0, 0},
       {-190, -95, 380, 190},
       {0, 0}},
      {"stretched along the top edge",
       {0, 1},
       {1, 1},
       {.5f, 1},
       {0, 40},
       {0, -5},
       {-200, -40, 400, 40},
       {0, 95}},
      {"half stretched, pivot lower right",
       {.25f, .5f},
       {.75f, .5f},
       {1, 0},
       {10, 30},
       {0, 0},
       {-210, 0, 210, 30},
       {100, 0}},
      {"upper right corner, pivot there",
       {1, 1},
       {1, 1},
       {1, 1},
       {60, 60},
       {-5, -5},
       {-60, -60, 60, 60},
       {195, 95}},
  };
  for (const Case& c : cases) {
    // Each case gets its own parent, so no layout state carries over from one row to the next.
    LayoutRect* parent = MakeParent();
    auto* r = EnsureLayoutRect(SceneObject::Create("Child", parent->sceneObject()));
    r->SetAnchorMin(c.anchorMin);
    r->SetAnchorMax(c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetSizeDelta(c.sizeDelta);
    r->SetAnchoredPosition(c.anchoredPosition);
    Rect got = r->rect();
    ExpectNear({got.x, got.y}, {c.rect.x, c.rect.y}, c.name);
    ExpectNear(got.size(), c.rect.size(), c.name);
    ExpectNear(r->localPosition().xy(), c.local, c.name);
    // The corners relative to the anchors agree with the rectangle.
    Vector2 anchorLo = Vector2{-200, -100} + Vector2{400, 200}.Scale(c.anchorMin);
    // Reaches the lower left corner in two ways: from the lower anchor plus offsetMin, and from
    // the pivot's position plus the rectangle's own corner. For "fixed centre" both give (-40,
    // -5).
    ExpectNear(anchorLo + r->offsetMin(), c.local + Vector2{got.x, got.y}, c.name);
  }
}

TEST(LayoutRect, SizeAlongOneAxisKeepsTheAnchors) {
  TestApp app;
  LayoutRect* parent = MakeParent();
  auto* stretched = EnsureLayoutRect(SceneObject::Create("S", parent->sceneObject()));
  stretched->SetAnchorMin({0, .5f});
  stretched->SetAnchorMax({1, .5f});
  // The anchors already span 400 along x, so a width of 300 is stored as a delta of -100. Along y
  // they coincide, so 70 is stored unchanged.
  stretched->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 300);
  stretched->SetSizeWithCurrentAnchors(RectAxis::Vertical, 70);
  EXPECT_EQ(stretched->anchorMin(), (Vector2{0, .5f}));
  EXPECT_EQ(stretched->anchorMax(), (Vector2{1, .5f}));
  EXPECT_EQ(stretched->sizeDelta(), (Vector2{-100, 70}));
  ExpectNear(stretched->size(), {300, 70}, "stretched");
}

TEST(LayoutRect, OffsetsMoveTheEdgesOnly) {
  TestApp app;
  LayoutRect* parent = MakeParent();
  auto* r = EnsureLayoutRect(SceneObject::Create("R", parent->sceneObject()));
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({1, 1});
  // offsetMin is measured from the lower left anchor and offsetMax from the upper right one, so a
  // negative maximum pulls the edge inwards. The width is 400 - 10 - 30 = 360. The edges lie at
  // -190 and 170, which puts the centre at -10.
  r->SetOffsetMin({10, 5});
  r->SetOffsetMax({-30, -15});
  ExpectNear(r->size(), {360, 180}, "inset");
  ExpectNear(r->anchoredPosition(), {-10, -5}, "inset centre");
  // Both offsets at zero: the rectangle snaps to its anchors.
  r->SetOffsetMin({0, 0});
  r->SetOffsetMax({0, 0});
  EXPECT_EQ(r->sizeDelta(), (Vector2{0, 0}));
  EXPECT_EQ(r->anchoredPosition(), (Vector2{0, 0}));
  ExpectNear(r->size(), {400, 200}, "at anchors");
}

TEST(LayoutRect, ParentResizeMovesAnchoredChildren) {
  TestApp app;
  LayoutRect* parent = MakeParent();
  auto* corner = EnsureLayoutRect(SceneObject::Create("Corner", parent->sceneObject()));
  corner->SetAnchorMin({1, 1});
  corner->SetAnchorMax({1, 1});
  corner->SetPivot({1, 1});
  // Sits at the centre of the corner rectangle, whose pivot is its upper right. The world position
  // expected at the end, (250, 100), is the corner's (300, 150) less half of a 100 x 100 default
  // size.
  auto* grandchild = EnsureLayoutRect(SceneObject::Create("Inner", corner->sceneObject()));
  ExpectNear(corner->localPosition().xy(), {200, 100}, "before");
  parent->SetSizeDelta({600, 300});
  ExpectNear(corner->localPosition().xy(), {300, 150}, "after");
  // Only the derived local position moved. The stored distance from the anchor is still zero.
  EXPECT_EQ(corner->anchoredPosition(), (Vector2{0, 0}));
  // World placement through the plain Transform base is current too.
  ExpectNear(grandchild->sceneObject()->transform()->position().xy(), {250, 100}, "grandchild world");
}

TEST(LayoutRect, LocalPositionAndWorldPositionWriteTheAnchoredPosition) {
  TestApp app;
  LayoutRect* parent = MakeParent();
  // Moves the parent away from the world origin, so that mixing up local and world coordinates
  // would show.
  parent->SetAnchoredPosition({1000, 500});
  auto* r = EnsureLayoutRect(SceneObject::Create("R", parent->sceneObject()));
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({0, 0});
  // The anchor is the parent's lower left corner at (-200, -100), so x becomes -150 + 200 = 50 and
  // y becomes -50 + 100 = 50. The depth passes through unchanged.
  r->SetLocalPosition({-150, -50, 3});
  EXPECT_EQ(r->anchoredPosition3D(), (Vector3{50, 50, 3}));
  // This world point is the parent's centre, which is half the parent's size, (200, 100), away
  // from the anchor.
  r->SetPosition({1000, 500, 0});
  ExpectNear(r->anchoredPosition(), {200, 100}, "from world");
}

TEST(LayoutRect, ScreenPointToLocalPoint) {
  TestApp app;
  device().screenWidth = 1000;
  device().screenHeight = 2000;
  SceneObject* canvas = uitest::MakeCanvas();
  LayoutRect* r = uitest::MakeRect(canvas, "R", {100, -200}, {200, 100});
  r->SetLocalScale({2, 2, 1});
  Vector2 local;
  // Asserted because local is only meaningful after success. The point is (100, 50) pixels from
  // R's centre, and dividing by the scale of 2 gives (50, 25).
  ASSERT_TRUE(r->ScreenPointToLocalPoint({700, 850}, nullptr, local));
  // The canvas centre is the screen centre (500, 1000); R's centre is at (600, 800), scaled 2x.
  ExpectNear(local, {50, 25}, "overlay");
  EXPECT_TRUE(r->ContainsScreenPoint({700, 850}, nullptr));
  EXPECT_FALSE(r->ContainsScreenPoint({850, 800}, nullptr));  // 125 units right of centre, half width 100
}

TEST(CanvasScaler, FollowsTheScreenAgainstTheReference) {
  struct Row {
    CanvasScaleMode mode;
    ScreenMatchMode match;
    float weight;
    float expected;
  };
  // About 0.8411 and 0.8423. They differ by far more than the tolerance of 1e-5, so a row that
  // picked the wrong axis would fail.
  const float w = 1080.f / 1284.f, h = 2340.f / 2778.f;
  const Row rows[] = {
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, w},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, h},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, .5f, std::sqrt(w * h)},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, std::min(w, h)},
      {CanvasScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, std::max(w, h)},
      {CanvasScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 2},
  };
  TestApp app;
  device().screenWidth = 1080;
  device().screenHeight = 2340;
  for (const Row& row : rows) {
    auto* o = SceneObject::Create("Canvas");
    auto* canvas = o->AddComponent<Canvas>();
    auto* s = o->AddComponent<CanvasScaler>();
    s->uiScaleMode = row.mode;
    // Set for every row, but only the constant pixel size row expects it to count. The others
    // derive their scale from the reference resolution.
    s->scaleFactor = 2;
    s->referenceResolution = {1284, 2778};
    s->screenMatchMode = row.match;
    s->matchWidthOrHeight = row.weight;
    // Called directly, so the result can be read without stepping a frame.
    s->Apply();
    EXPECT_NEAR(canvas->scaleFactor(), row.expected, 1e-5f);
    // The canvas covers the screen in its own units, centred on it.
    auto* r = LayoutRectOf(canvas);
    // Units times scale must give pixels back. At a scale of 2 the canvas is 540 x 1170 units on a
    // 1080 x 2340 screen.
    EXPECT_NEAR(r->size().x * row.expected, 1080, 1e-2f);
    EXPECT_NEAR(r->size().y * row.expected, 2340, 1e-2f);
    EXPECT_EQ(r->position(), (Vector3{540, 1170, 0}));
  }
}

namespace {
struct SizeWatcher : Behaviour, RectSizeListener {
  std::vector<Vector2> seen;
  // Reads the size from inside the callback, so the new layout must already be in effect when
  // listeners are told.
  void OnRectSizeChanged() override { seen.push_back(LayoutRectOf(this)->size()); }
};
}  // namespace

TEST(LayoutRect, ListenersHearOfSizeChangesIncludingTheParents) {
  TestApp app;
  LayoutRect* parent = MakeParent();
  auto* child = EnsureLayoutRect(SceneObject::Create("Child", parent->sceneObject()));
  child->SetAnchorMin({0, 0});
  child->SetAnchorMax({1, 0});
  // Added once the anchors are set, so that only the changes below are recorded.
  auto* w = child->sceneObject()->AddComponent<SizeWatcher>();
  child->SetSizeDelta({0, 50});        // 400 x 50
  child->SetAnchoredPosition({5, 5});  // a move is not a size change
  parent->SetSizeDelta({300, 200});    // stretched along x: 300 x 50
  parent->SetSizeDelta({300, 100});    // not along y: no change
  // Comparing the whole list also rules out extra calls, such as a second notice for the same
  // change.
  EXPECT_EQ(w->seen, (std::vector<Vector2>{{400, 50}, {300, 50}}));
}

TEST(LayoutRect, ReparentingKeepsTheWorldPlacementWhenAsked) {
  TestApp app;
  LayoutRect* a = MakeParent();
  a->SetAnchoredPosition({100, 0});
  LayoutRect* b = MakeParent();
  b->SetAnchoredPosition({-50, 20});
  b->SetLocalScale({2, 2, 1});
  auto* r = EnsureLayoutRect(SceneObject::Create("R", a->sceneObject()));
  r->SetAnchoredPosition({10, 10});
  ExpectNear(r->position().xy(), {110, 10}, "before");
  // The world position stays at (110, 10) while the stored values change. Relative to b, which
  // sits at (-50, 20) with scale 2, that is (160 / 2, -10 / 2) = (80, -5). The local scale drops
  // to a half to cancel b's.
  SetParentKeepingWorld(r->sceneObject(), b->sceneObject());
  ExpectNear(r->position().xy(), {110, 10}, "after");
  ExpectNear(r->anchoredPosition(), {80, -5}, "relative to the new parent");
  EXPECT_EQ(r->localScale(), (Vector3{0.5f, 0.5f, 1}));
}
