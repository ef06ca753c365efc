// The icon animator's pop, idle loop and shake on the virtual clock, with their callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/Time.h"
#include "engine/tween/Random.h"
#include "engine/ui/UiObject.h"
#include "ui/IconAnimator.h"

using namespace engine;
using namespace brix;

namespace {

struct Icon {
  LayoutRect* rt;
  IconAnimator* anim;
};

// An icon at rest at (10, 20) with scale 2; the animator starts switched off so that settings
// can be made before it is enabled.
Icon MakeIcon() {
  SceneObject* o = SceneObject::Create("Icon");
  LayoutRect* rt = EnsureLayoutRect(o);
  rt->SetAnchoredPosition({10, 20});
  // A rest scale other than 1 and a position other than zero reveal an animation that sets
  // absolute values instead of working from the rest state.
  rt->SetLocalScale({2, 2, 2});
  auto* anim = o->AddComponent<IconAnimator>();
  anim->SetEnabled(false);
  return {rt, anim};
}

}  // namespace

TEST(IconAnimator, PopGrowsPastItsSizeSettlesAndCallsBackOnce) {
  // Steps of 1/8 s are exact in binary, so the frame that ends the pop is known.
  TestApp app(0.125f);
  Icon icon = MakeIcon();
  icon.anim->popDuration = 1;
  icon.anim->idleScale = false;
  int calls = 0;
  icon.anim->SetEnabled(true);  // pops
  // Starts the pop again with a callback; the scale is zero from the call on, before a frame has
  // run.
  icon.anim->LuaPlayPop([&] { ++calls; });
  EXPECT_EQ(icon.anim->state, IconAnimator::State::Popping);
  EXPECT_EQ(icon.rt->localScale(), (Vector3{0, 0, 0}));
  struct Frame {
    int frames;   // to step before the check
    float scale;  // times the rest scale
  } frames[] = {
      {4, 0.922012f},  // t 0.5: 1.15 x the ease-in at 0.5 / 0.7
      {2, 1.125f},     // t 0.75: falling from 1.15 toward 1
      {1, 1.0625f},    // t 0.875
  };
  for (const auto& f : frames) {
    app.Step(f.frames);
    EXPECT_NEAR(icon.rt->localScale().x, 2 * f.scale, 1e-4) << icon.anim->popT;
    EXPECT_EQ(calls, 0);
  }
  // The eighth step of 0.125 s brings t to exactly 1.
  app.Step();
  EXPECT_EQ(icon.anim->state, IconAnimator::State::Idle);
  EXPECT_EQ(icon.rt->localScale(), (Vector3{2, 2, 2}));
  EXPECT_EQ(icon.rt->anchoredPosition(), (Vector2{10, 20}));
  EXPECT_EQ(calls, 1);
  app.Step(20);
  EXPECT_EQ(calls, 1);
}

TEST(IconAnimator, PopEdgeCasesAndTimeSource) {
  struct Case {
    std::string name;
    float popDuration;
    bool unscaled;
    float timeScale;
    bool endsInOneFrame;
  } cases[] = {
      {"zero duration", 0, true, 1, true},
      {"negative duration", -1, true, 1, true},
      {"unscaled time runs while the game is paused", 0.01f, true, 0, true},
      {"game time stops with the game", 0.01f, false, 0, false},
  };
  for (const auto& c : cases) {
    TestApp app(0.02f);
    time().timeScale = c.timeScale;
    Icon icon = MakeIcon();
    icon.anim->popDuration = c.popDuration;
    icon.anim->useUnscaledTime = c.unscaled;
    int calls = 0;
    // Set before enabling, because enabling starts the pop.
    icon.anim->popCompleteCallback = [&] { ++calls; };
    icon.anim->SetEnabled(true);
    app.Step();
    EXPECT_EQ(calls, c.endsInOneFrame ? 1 : 0) << c.name;
    EXPECT_EQ(icon.anim->state, c.endsInOneFrame ? IconAnimator::State::Idle : IconAnimator::State::Popping)
        << c.name;
  }
}

TEST(IconAnimator, ACallbackThatStartsANewPopKeepsTheNewCallback) {
  TestApp app(0.1f);
  Icon icon = MakeIcon();
  icon.anim->popDuration = 0.2f;
  icon.anim->SetEnabled(true);
  int first = 0, second = 0;
  icon.anim->LuaPlayPop([&] {
    ++first;
    // Runs while the first pop is being completed, so finishing that pop must not clear the
    // callback stored here.
    icon.anim->LuaPlayPop([&] { ++second; });
  });
  // The first pop lasts about two of these frames. The third leaves the second pop, also 0.2 s
  // long, still running.
  app.Step(3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(icon.anim->state, IconAnimator::State::Popping);
  app.Step(3);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1) << "the callback stored by the first callback was lost";
}

TEST(IconAnimator, IdlePulsesAndBobsInStepWithTheClock) {
  TestApp app(0.25f);
  Icon icon = MakeIcon();
  // Enabling then goes straight to idle, without a pop.
  icon.anim->playWhenEnabled = false;
  icon.anim->idleFloat = true;
  icon.anim->SetEnabled(true);
  EXPECT_EQ(icon.anim->state, IconAnimator::State::Idle);
  for (int i = 0; i < 6; ++i) {
    app.Step();
    const double T = time().unscaledTime;
    // Half a cycle per second of total unscaled time. At T 0.5 the wave is 1: the scale is 2 x
    // 1.05 = 2.1 and y is 20 + 5 = 25.
    const float wave = static_cast<float>(std::sin(2 * 3.14159265358979 * T * 0.5));
    EXPECT_NEAR(icon.rt->localScale().x, 2 * (1 + wave * 0.05f), 1e-4) << T;
    EXPECT_NEAR(icon.rt->anchoredPosition().y, 20 + wave * 5, 1e-3) << T;
    EXPECT_EQ(icon.rt->anchoredPosition().x, 10);
  }
  // A rest value changed from outside needs RebindBase, or idle puts the old one back.
  icon.rt->SetAnchoredPosition({50, 60});
  app.Step();
  EXPECT_EQ(icon.rt->anchoredPosition().x, 10);
  icon.rt->SetAnchoredPosition({50, 60});
  // Takes the present position as the new rest position, so the next idle frame keeps x at 50.
  icon.anim->RebindBase();
  app.Step();
  EXPECT_EQ(icon.rt->anchoredPosition().x, 50);
}

TEST(IconAnimator, ShakeMovesAlongItsAxisAndEndsAtRestWithRotationZero) {
  struct Case {
    std::string name;
    float amplitude;
    std::optional<IconAnimator::ShakeAxis> axis;
    bool movesX, movesY;
  } cases[] = {
      {"default axis", -1, std::nullopt, true, false},
      {"vertical", -1, IconAnimator::ShakeAxis::Vertical, false, true},
      {"both", -1, IconAnimator::ShakeAxis::Both, true, true},
      {"rotation only", 0, std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    TestApp app(0.01f);
    // A fixed seed makes the random shake the same on each run.
    Random::InitState(7);
    Icon icon = MakeIcon();
    icon.anim->playWhenEnabled = false;
    icon.anim->idleScale = false;
    icon.anim->SetEnabled(true);
    int calls = 0;
    icon.anim->shakeCompleteCallback = [&] { ++calls; };
    // A negative argument selects the component's own setting, here an amplitude of 12 and a
    // duration of 0.25 s. An amplitude of 0 is a real value and leaves just the rotation.
    icon.anim->PlayInvalidShake(c.amplitude, -1, -1, -1, c.axis);
    EXPECT_EQ(icon.anim->curShakePosAmp, c.amplitude < 0 ? 12.f : c.amplitude) << c.name;
    EXPECT_EQ(icon.anim->curShakeDuration, 0.25f);
    bool movedX = false, movedY = false, turned = false;
    // 24 frames of 0.01 s end at 0.24 s, just before the shake does. Movement is collected over
    // them because a single frame may pass close to rest.
    for (int f = 0; f < 24; ++f) {
      app.Step();
      movedX |= std::fabs(icon.rt->anchoredPosition().x - 10) > 0.5f;
      movedY |= std::fabs(icon.rt->anchoredPosition().y - 20) > 0.5f;
      turned |= std::fabs(icon.rt->localRotation().EulerAngles().z) > 0.5f;
      // The turn stays within 6 degrees either way; the extra 0.001 allows for rounding.
      EXPECT_LE(std::fabs(icon.rt->localRotation().EulerAngles().z), 6.001f);
    }
    EXPECT_EQ(movedX, c.movesX) << c.name;
    EXPECT_EQ(movedY, c.movesY) << c.name;
    EXPECT_TRUE(turned) << c.name;
    EXPECT_EQ(calls, 0) << c.name;
    app.Step(2);  // 0.26 s: over
    EXPECT_FALSE(icon.anim->shaking);
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_EQ(icon.rt->localRotation(), Quaternion::Identity()) << c.name;
    EXPECT_EQ(icon.rt->anchoredPosition(), (Vector2{10, 20})) << c.name;
    // Further frames must not call back again.
    app.Step(10);
    EXPECT_EQ(calls, 1) << c.name;
  }
}

TEST(IconAnimator, ARotationSetByOthersIsBroughtBackWhenNotShaking) {
  TestApp app;
  Icon icon = MakeIcon();
  icon.anim->SetEnabled(true);
  icon.rt->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  // One frame is enough to undo the 30 degrees, since the animator sets the rotation even without
  // a shake.
  app.Step();
  EXPECT_EQ(icon.rt->localRotation(), Quaternion::Identity());
  int calls = 0;
  icon.anim->LuaDoInvalidShake([&] { ++calls; });
  EXPECT_TRUE(icon.anim->shaking);
  // Gives up after 100 frames, so a shake that did not end would show as a missing callback.
  app.RunUntil([&] { return !icon.anim->shaking; }, 100);
  EXPECT_EQ(calls, 1);
}
