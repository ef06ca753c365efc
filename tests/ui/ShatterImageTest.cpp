// The image shatter: the grid of pieces cut from the source sprite, the burst's distances, the
// eased flight with its callback, a seed that repeats a play, and nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/Time.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/ui/UiObject.h"
#include "support/LogLines.h"
#include "support/MediaFixtures.h"
#include "ui/ShatterImage.h"

using namespace engine;
using namespace brix;

namespace {

// What a test needs of one picture; the sprite is null when the picture was made without one.
struct Source {
  std::shared_ptr<Sprite> sprite;
  Image* image;
  ShatterImage* fx;
};

// A 200 x 100 image showing the whole of a 200 x 100 texture, with the effect on it.
Source MakeSource(bool withSprite = true) {
  SceneObject* o = SceneObject::Create("Picture");
  EnsureLayoutRect(o)->SetSizeDelta({200, 100});
  auto* image = o->AddComponent<Image>();
  std::shared_ptr<Sprite> sprite;
  if (withSprite) {
    sprite = std::make_shared<Sprite>(testsupport::HeaderOnlyTexture(200, 100));
    image->sprite = Ref<Sprite>(sprite);
  }
  // The effect is added last, since a braced list is evaluated left to right, so the image and its
  // sprite are in place by then.
  return {sprite, image, o->AddComponent<ShatterImage>()};
}

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

TEST(ShatterImage, CutsTheSpriteIntoAGridSharingItsTexture) {
  TestApp app;
  Source s = MakeSource();
  s.fx->LuaPlayShatter();
  // The default grid is 6 x 6. Both lists are checked before the loop indexes them.
  ASSERT_EQ(s.fx->pieces.size(), 36u);
  ASSERT_EQ(s.fx->createdSprites.size(), 36u);
  EXPECT_FALSE(s.image->enabled()) << "the source is hidden while playing";
  // Texture y grows upwards while rows count downwards, so a piece's y is (5 - row) * 100 / 6. Row
  // 2, column 3 gives x = 3 * 200 / 6 = 100 and y = 3 * 100 / 6 = 50.
  struct Case {
    int row, col;
    Rect texRect;
  } cases[] = {
      {0, 0, {0, 500.f / 6, 200.f / 6, 100.f / 6}},  // row 0 is the top strip
      {5, 5, {1000.f / 6, 0, 200.f / 6, 100.f / 6}},
      {2, 3, {100, 50, 200.f / 6, 100.f / 6}},
  };
  for (const auto& c : cases) {
    // Pieces are stored row by row, and the sprites and the flight data share that index: row 2,
    // column 3 is entry 15.
    const size_t i = static_cast<size_t>(c.row * 6 + c.col);
    SceneObject* piece = s.fx->pieces[i].get();
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->name(), "ShatterPiece_" + std::to_string(c.row) + "_" + std::to_string(c.col));
    EXPECT_EQ(piece->parent(), s.image->sceneObject());
    const Sprite& sp = *s.fx->createdSprites[i];
    EXPECT_EQ(sp.name(), "piece_" + std::to_string(c.row) + "_" + std::to_string(c.col));
    EXPECT_EQ(sp.textureShared(), s.sprite->textureShared());
    EXPECT_NEAR(sp.rect().x, c.texRect.x, 1e-3);
    EXPECT_NEAR(sp.rect().y, c.texRect.y, 1e-3);
    EXPECT_NEAR(sp.rect().width, c.texRect.width, 1e-3);
    EXPECT_NEAR(sp.rect().height, c.texRect.height, 1e-3);
    EXPECT_EQ(sp.pivot(), (Vector2{0.5f, 0.5f}));
    auto* im = piece->GetComponent<Image>();
    EXPECT_EQ(im->sprite.get(), &sp);
    EXPECT_FALSE(im->raycastTarget);
    const LayoutRect* rt = s.fx->data[i].rt.get();
    EXPECT_NEAR(rt->sizeDelta().x, 33.333f, 1e-3);
    EXPECT_NEAR(rt->sizeDelta().y, 16.667f, 1e-3);
    // No frame has run yet, so each checked piece is still at its starting scale of zero.
    EXPECT_EQ(rt->localScale(), (Vector3{0, 0, 0}));
  }
}

TEST(ShatterImage, FlightDistancesFollowTheRadiusAndThePieceKind) {
  // Radius 50 on a 200 x 100 source: outer pieces fly 20 to 40, core pieces at most 12.5.
  struct Case {
    std::string name;
    float corePortion, circleScale, gap;
    float lo, hi;
    float pieceW;
  } cases[] = {
      {"outer", 0, 1, 0, 20, 40, 33.333f},
      {"core", 1, 1, 0, 0, 12.5f, 33.333f},
      {"twice the circle", 0, 2, 0, 40, 80, 33.333f},
      {"half gap", 0, 1, 0.5f, 20, 40, 16.667f},
  };
  // The radius is half the shorter side, 100 / 2 = 50, so 20 to 40 is 0.4 to 0.8 of it and 12.5 is
  // a quarter. Doubling the circle doubles the range to 40 to 80. A gap of 0.5 halves the piece
  // width, 33.333 to 16.667, and leaves the distances alone.
  for (const auto& c : cases) {
    TestApp app;
    Source s = MakeSource();
    // A fixed seed gives the same random draws on each run, so a failing bound can be reproduced.
    s.fx->randomSeed = 11;
    s.fx->corePortion = c.corePortion;
    s.fx->circleScale = c.circleScale;
    s.fx->pieceGapPct = c.gap;
    s.fx->LuaPlayShatter();
    ASSERT_EQ(s.fx->data.size(), 36u) << c.name;
    for (const auto& p : s.fx->data) {
      EXPECT_GE(Length(p.endOffset), c.lo - 1e-3f) << c.name;
      EXPECT_LE(Length(p.endOffset), c.hi + 1e-3f) << c.name;
      EXPECT_LE(std::fabs(p.angVel), 360.f);
      EXPECT_GE(p.delay, 0.f);
      EXPECT_LE(p.delay, 0.02f);
      EXPECT_NEAR(p.rt->sizeDelta().x, c.pieceW, 1e-3) << c.name;
    }
  }
}

TEST(ShatterImage, ASeededPlayRepeatsExactlyAndLeavesNothingBehind) {
  // Steps of 1/16 s are exact in binary: the callback frame and the last frame are known.
  TestApp app(0.0625f);
  Source s = MakeSource();
  s.fx->randomSeed = 42;
  s.fx->duration = 0.5f;
  s.fx->callbackDuration = 0.25f;
  // With this range the play lasts up to 0.5 + 0.0625 = 0.5625 s, which is nine steps.
  s.fx->launchDelayRange = {0, 0.0625f};
  std::vector<std::vector<Vector2>> ends;
  for (int play = 0; play < 2; ++play) {
    int calls = 0;
    s.fx->LuaPlayShatter([&] { ++calls; });
    // Copied now because the effect empties its own lists when the play ends; these handles show
    // afterwards whether the objects are gone.
    std::vector<Ref<SceneObject>> pieces = s.fx->pieces;
    // Weak pointers, since shared ones would keep the sprites alive and make the expiry check
    // below fail.
    std::vector<std::weak_ptr<Sprite>> sprites(s.fx->createdSprites.begin(), s.fx->createdSprites.end());
    app.Step(3);
    EXPECT_EQ(calls, 0);
    app.Step();  // t 0.25
    EXPECT_EQ(calls, 1);
    app.Step(4);  // t 0.5: every piece that left at once has landed
    // Read while the pieces still exist: the next step ends the play and destroys them along with
    // their rectangles.
    std::vector<Vector2> at;
    for (const auto& p : s.fx->data) at.push_back(p.rt->anchoredPosition());
    EXPECT_TRUE(s.fx->playing);
    app.Step();  // t 0.5625: duration + the largest delay
    EXPECT_FALSE(s.fx->playing);
    EXPECT_EQ(calls, 1);
    for (const auto& p : pieces) EXPECT_FALSE(p) << "a piece outlived the play";
    for (const auto& w : sprites) EXPECT_TRUE(w.expired()) << "a piece sprite outlived the play";
    EXPECT_TRUE(s.fx->pieces.empty());
    EXPECT_EQ(s.image->sceneObject()->childCount(), 0u);
    EXPECT_FALSE(s.image->enabled()) << "the source stays hidden after the play";
    // The flight data outlives the pieces, so end offsets and delays can still be read here, but
    // the rectangles cannot.
    std::vector<Vector2> end;
    for (const auto& p : s.fx->data) end.push_back(p.endOffset);
    ASSERT_EQ(end.size(), 36u);
    // A piece delayed by d has flown only 0.5 - d seconds when the positions were taken, so only
    // those with no delay must be at their end offset.
    for (size_t i = 0; i < end.size(); ++i)
      if (s.fx->data[i].delay == 0) {
        EXPECT_NEAR(at[i].x, end[i].x, 1e-3);
        EXPECT_NEAR(at[i].y, end[i].y, 1e-3);
      }
    ends.push_back(end);
  }
  // Compared exactly, without a tolerance: the same seed must give the same draws in the second
  // play on the same effect.
  EXPECT_EQ(ends[0], ends[1]);
  // Disabling shows the source again.
  s.fx->SetEnabled(false);
  EXPECT_TRUE(s.image->enabled());
}

TEST(ShatterImage, ZeroDurationJumpsToTheEndAndFadeStartOneNeverFades) {
  // With no duration the flight is at its end on the first step. A fade starting at 0.35 is then
  // complete, alpha 0, while a fade starting at 1 leaves the piece at alpha 1.
  struct Case {
    float duration, fadeStart, alpha;
  } cases[] = {{0, 0.35f, 0}, {0, 1, 1}};
  for (const auto& c : cases) {
    TestApp app;
    Source s = MakeSource();
    s.fx->duration = c.duration;
    s.fx->fadeStart = c.fadeStart;
    // Every piece waits 0.5 s, which does not hold back a flight of no duration.
    s.fx->launchDelayRange = {0.5f, 0.5f};
    s.fx->callbackDuration = 10;  // the play ends first
    int calls = 0;
    s.fx->LuaPlayShatter([&] { ++calls; });
    app.Step();
    // Guards the loop below, which would pass without checking anything if there were no pieces.
    ASSERT_EQ(s.fx->data.size(), 36u);
    for (const auto& p : s.fx->data) {
      EXPECT_EQ(p.rt->anchoredPosition(), p.endOffset);
      EXPECT_EQ(p.rt->localScale(), (Vector3{1, 1, 1}));
      EXPECT_EQ(p.cg->alpha, c.alpha);
    }
    // The delay still counts towards the length of the play, so it ends after 0.5 s although the
    // pieces arrived at once. Ending does not trigger the callback, whose 10 s were never reached.
    app.StepSeconds(0.5);
    EXPECT_FALSE(s.fx->playing);
    EXPECT_EQ(calls, 0);
  }
}

TEST(ShatterImage, WithoutASpriteItWarnsAndPlaysWithNoPieces) {
  TestApp app(0.1f);
  testsupport::LogLines log;
  Source s = MakeSource(false);
  int calls = 0;
  s.fx->LuaPlayShatter([&] { ++calls; });
  EXPECT_TRUE(log.Has(LogLevel::Warning, "[ShatterImage] 缺少源 Sprite"));
  EXPECT_TRUE(s.fx->pieces.empty());
  EXPECT_FALSE(s.image->enabled());
  // Four steps make 0.4 s, enough with the default timings for both the callback and the end of
  // the play, even with nothing to animate.
  app.Step(4);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(s.fx->playing);

  // No grid at all for rows or columns below 1, nor for one beyond any screen.
  struct Case {
    int rows, cols;
  } cases[] = {{0, 6}, {-2, -3}, {100000, 100000}};
  Source g = MakeSource();
  // The negative pair multiplies to +6, so checking the product alone would not reject it. The
  // large pair makes 10,000,000,000 cells, more than a 32-bit int can hold.
  for (const auto& c : cases) {
    g.fx->rows = c.rows;
    g.fx->cols = c.cols;
    g.fx->RestartAndShatter();
    EXPECT_TRUE(g.fx->pieces.empty()) << c.rows << " x " << c.cols;
    EXPECT_TRUE(g.fx->data.empty()) << c.rows << " x " << c.cols;
  }
}
