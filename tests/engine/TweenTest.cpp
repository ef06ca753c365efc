/*
 * Checks tweens that move rectangles and transforms over time, and the evaluation of animation
 * curves. The tests choose a fixed frame time that divides the duration evenly, step the app and
 * compare the position with the value worked out by hand. They also pin when a tween ends and
 * whether its completion callback runs.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/TestApp.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiObject.h"

using namespace engine;

namespace {
LayoutRect* MakeRect() { return EnsureLayoutRect(SceneObject::Create("R")); }

// Starts a move from inside a frame, the way behaviours and scripts do.
struct Starter : Behaviour {
  std::function<void()> fn;
  void OnFrame() override {
    // Empties fn before calling it, so the function runs in one frame only, and one that sets a
    // new fn keeps it for the next frame.
    if (auto f = std::exchange(fn, nullptr)) f();
  }
};
}  // namespace

TEST(Tween, MovesWithTheDefaultEasingAndEndsExactlyOnTime) {
  TestApp app(0.1f);
  LayoutRect* r = MakeRect();
  int done = 0;
  Tween t = Tweens::MoveAnchored(r, {100, -40}, 1).OnComplete([&] { ++done; });
  app.Step(5);  // half the time: eased out to three quarters of the way
  // The easing gives 1 - (1 - 0.5)^2 = 0.75 at half time, so x is 75 and y is -30.
  EXPECT_NEAR(r->anchoredPosition().x, 75, 1e-3f);
  EXPECT_NEAR(r->anchoredPosition().y, -30, 1e-3f);
  app.Step(4);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(done, 0);
  app.Step();
  EXPECT_EQ(r->anchoredPosition(), (Vector2{100, -40}));  // not snapped, not short
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  app.Step(3);
  EXPECT_EQ(done, 1);
}

TEST(Tween, ClockStartsInTheFrameAfterTheStart) {
  TestApp app(0.25f);
  LayoutRect* r = MakeRect();
  r->SetAnchoredPosition3D({0, 0, 8});
  auto* s = r->sceneObject()->AddComponent<Starter>();
  Tween t;
  s->fn = [&] { t = Tweens::MoveAnchored3D(r, {0, 100, 0}, 0.5f); };
  // Had this frame counted, half the duration would already be gone and y would not be 0. The z
  // value 8 shows that the move begins from the current position.
  app.Step();  // started here: no time has passed for it yet
  EXPECT_EQ(r->anchoredPosition3D(), (Vector3{0, 0, 8}));
  app.Step(2);
  EXPECT_EQ(r->anchoredPosition3D(), (Vector3{0, 100, 0}));
  EXPECT_TRUE(t.IsComplete());
}

TEST(Tween, ZeroDurationEndsAtTheFirstStep) {
  TestApp app;
  LayoutRect* r = MakeRect();
  auto* s = r->sceneObject()->AddComponent<Starter>();
  bool done = false;
  s->fn = [&] { Tweens::MoveAnchored(r, {-7.25f, 3.5f}, 0).OnComplete([&] { done = true; }); };
  // Starts and finishes within this one frame, callback included.
  app.Step();
  EXPECT_EQ(r->anchoredPosition(), (Vector2{-7.25f, 3.5f}));
  EXPECT_TRUE(done);
}

TEST(Tween, WorldMoveOfAPlainObjectUnderAParent) {
  TestApp app(0.25f);
  auto* parent = SceneObject::Create("P");
  parent->transform()->SetLocalPosition({10, 10, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  auto* child = SceneObject::Create("C", parent);
  Tweens::MoveWorld(child->transform(), {30, 50, 4}, 1);
  app.Step(4);
  EXPECT_EQ(child->transform()->position(), (Vector3{30, 50, 4}));
  // The parent's offset and scale are undone: (30 - 10) / 2 = 10, (50 - 10) / 2 = 20 and 4 / 2 =
  // 2.
  EXPECT_EQ(child->transform()->localPosition(), (Vector3{10, 20, 2}));
}

TEST(Tween, EndsWithoutItsCallbackWhenTheTargetIsDestroyed) {
  TestApp app(0.1f);
  LayoutRect* r = MakeRect();
  bool done = false;
  Tween t = Tweens::MoveAnchored(r, {100, 0}, 1).OnComplete([&] { done = true; });
  app.Step(2);
  App::Current().Destroy(r->sceneObject());
  // Runs 2 s, well past the tween's 1 s, so a late callback would show.
  app.Step(20);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(done);
}

TEST(Tween, KillStopsWhereItIsOrCompletes) {
  TestApp app(0.1f);
  LayoutRect* a = MakeRect();
  LayoutRect* b = MakeRect();
  int done = 0;
  Tweens::MoveAnchored(a, {100, 0}, 1).OnComplete([&] { ++done; });
  Tweens::MoveAnchored(b, {100, 0}, 1).OnComplete([&] { ++done; });
  app.Step(5);
  // KillAll returns how many tweens it ended. Without the second argument the target stays at 75
  // and no callback runs; with true it jumps to the end and the callback runs, which makes the one
  // count in done.
  EXPECT_EQ(Tweens::KillAll(a), 1);
  EXPECT_EQ(Tweens::KillAll(b, true), 1);
  app.Step(10);
  EXPECT_NEAR(a->anchoredPosition().x, 75, 1e-3f);
  EXPECT_EQ(b->anchoredPosition().x, 100);
  EXPECT_EQ(done, 1);
}

TEST(AnimationCurve, HermitePiecesBetweenKeys) {
  struct Row {
    AnimationCurve curve;
    float t, expected;
  } rows[] = {
      // Zero slopes at both ends: 3u^2 - 2u^3.
      {AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 3 * 0.0625f - 2 * 0.015625f},
      // Out-slope 3 at 0, in-slope 0 at 1: 1 - (1 - u)^3.
      {AnimationCurve({{0, 0, 0, 3}, {1, 1, 0, 0}}), 0.5f, 1 - 0.125f},
      {AnimationCurve::Linear(0, 2, 2, 6), 0.5f, 3},
      {AnimationCurve::EaseInOut(0, 0, 1, 1), -1, 0},  // held before the first key
      {AnimationCurve::EaseInOut(0, 0, 1, 1), 7, 1},   // and after the last
  };
  // The linear row has slope (6 - 2) / 2 = 2, so at 0.5 it gives 2 + 1 = 3.
  for (const Row& r : rows) EXPECT_NEAR(r.curve.Evaluate(r.t), r.expected, 1e-5f) << r.t;
}
