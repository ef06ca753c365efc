/*
 * Plays a burst in two stages: preparation builds one object, sprite and data record per grid
 * cell, and playback reads those records to move, scale, spin and fade the objects. A restart runs
 * cleanup, preparation and playback in that order. The frame step then advances one shared clock
 * until the latest launch has finished its flight, and destroys the pieces. The script's callback
 * hangs on the same clock and may fire while pieces still fly. The source image is shown again by
 * the full cleanup, not by the natural end of a play.
 */
#include "ui/ShatterImage.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/tween/Random.h"
#include "engine/ui/UiObject.h"

namespace brix {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
// Smoothstep: 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends. It expects x already
// clamped to 0..1; at x = 2 it would give -4.
float Smooth(float x) { return 3 * x * x - 2 * x * x * x; }

engine::Vector2 Normalised(engine::Vector2 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1e-5f ? engine::Vector2{v.x / len, v.y / len} : engine::Vector2{0, 0};
}
}  // namespace

void ShatterImage::OnCreate() {
  sourceImage = GetComponent<engine::Image>();
  sourceRect = engine::LayoutRectOf(this);
}

// Storing the callback first replaces one still waiting, which is dropped uncalled. The cleanup
// inside the restart leaves the new one alone.
void ShatterImage::LuaPlayShatter(std::function<void()> onComplete) {
  onCompleteCallback = std::move(onComplete);
  RestartAndShatter();
}

void ShatterImage::RestartAndShatter() {
  StopAndCleanup();
  PreparePieces();
  BeginPlayback();
}

// Pieces left from an earlier preparation are reused with their old end points; only an empty list
// builds new ones.
void ShatterImage::ShatterOncePrepared() {
  if (pieces.empty()) PreparePieces();
  BeginPlayback();
}

void ShatterImage::PreparePieces() {
  engine::Image* image = sourceImage.get();
  engine::Sprite* source = image ? image->sprite.get() : nullptr;
  if (!source) {
    engine::Log::Warning("[ShatterImage] 缺少源 Sprite");
    return;
  }
  if (randomSeed != 0) engine::Random::InitState(static_cast<uint32_t>(randomSeed));

  const std::shared_ptr<engine::Texture>& texture = source->textureShared();
  const engine::Rect texRect = source->rect();
  const float x0 = texRect.x, y0 = texRect.y, tw = texRect.width, th = texRect.height;
  const float ppu = source->pixelsPerUnit();
  engine::LayoutRect* area = sourceRect.get();
  const float W = area ? area->rect().width : 0, H = area ? area->rect().height : 0;

  ClearRuntime();
  // Widened before multiplying: 65536 x 65536 does not fit in 32 bits and could slip past the
  // limit. A negative count is taken as 0, and the loops then make nothing.
  const int64_t count = int64_t{std::max(rows, 0)} * int64_t{std::max(cols, 0)};
  if (count > kMaxPieces) {
    data.clear();
    engine::Log::WarningF("[ShatterImage] {0} x {1} pieces are more than {2}; none made", rows, cols,
                          kMaxPieces);
    return;
  }
  data.assign(static_cast<size_t>(count), Piece{});

  // Half the shorter side: a 200 x 100 image with circleScale 1 gives 50, so a distance factor of
  // 0.8 at global scale 1 puts the end point 40 units out.
  const float radius = 0.5f * std::min(W, H) * std::max(circleScale, 0.f);
  const engine::Vector2 cell{W / static_cast<float>(cols), H / static_cast<float>(rows)};
  const float gap = Clamp01(pieceGapPct);
  const float core = Clamp01(corePortion), coreMax = Clamp01(coreMax01);
  const float lo = std::min(burstDistance01.x, burstDistance01.y);
  const float hi = std::max(burstDistance01.x, burstDistance01.y);
  const float texW = static_cast<float>(texture->width()), texH = static_cast<float>(texture->height());

  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t col = 0; col < cols; ++col) {
      // Texture y grows upward, so row 0 takes the top strip. Rounding must not push the last
      // strip past the texture's edge.
      const float px = x0 + static_cast<float>(col) * tw / static_cast<float>(cols);
      const float py = y0 + static_cast<float>(rows - 1 - row) * th / static_cast<float>(rows);
      const float pw = std::min(tw / static_cast<float>(cols), texW - px);
      const float ph = std::min(th / static_cast<float>(rows), texH - py);
      auto sprite = std::make_shared<engine::Sprite>(texture, engine::Rect{px, py, pw, ph},
                                                     engine::Vector2{0.5f, 0.5f}, ppu);
      sprite->SetName(engine::Format("piece_{0}_{1}", row, col));
      createdSprites.push_back(sprite);

      engine::SceneObject* o =
          engine::SceneObject::Create(engine::Format("ShatterPiece_{0}_{1}", row, col), sceneObject());
      engine::LayoutRect* rt = engine::EnsureLayoutRect(o);
      auto* im = o->AddComponent<engine::Image>();
      auto* cg = o->AddComponent<engine::CanvasGroup>();
      im->sprite = engine::Ref<engine::Sprite>(sprite);
      im->type = engine::ImageType::Simple;
      im->raycastTarget = false;
      cg->alpha = 1;

      rt->SetAnchorMin({0.5f, 0.5f});
      rt->SetAnchorMax({0.5f, 0.5f});
      rt->SetPivot({0.5f, 0.5f});
      rt->SetAnchoredPosition({0, 0});
      rt->SetSizeDelta({std::max(cell.x - cell.x * gap, 0.f), std::max(cell.y - cell.y * gap, 0.f)});

      engine::Vector2 v = Normalised(engine::Random::insideUnitCircle());
      if (directionJitterDeg > 0) {
        const float a = engine::Random::Range(-directionJitterDeg, directionJitterDeg) * kDegToRad;
        const float c = std::cos(a), s = std::sin(a);
        v = Normalised({v.x * c - v.y * s, v.x * s + v.y * c});
      }
      float f;
      // With the defaults about 35% of the pieces land within a quarter of the radius. The others
      // spread over 0.4 to 0.8, and an exponent above 1 favours the near end: a draw of 0.5 gives
      // 0.5^1.6 = 0.33, so f = 0.53.
      if (engine::Random::value() < core) {
        f = engine::Random::Range(0.f, coreMax);
      } else {
        const float q = std::pow(engine::Random::value(), std::max(distanceExp, 0.001f));
        f = lo + (hi - lo) * q;
      }

      Piece& p = data[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)];
      p.rt = rt;
      p.cg = cg;
      p.endOffset = v * (radius * f * std::max(distanceGlobalScale, 0.f));
      p.angVel = engine::Random::Range(-torqueMax, torqueMax);
      // Must be read before BeginPlayback sets the scale to zero, since each frame multiplies by
      // it.
      p.baseScale = rt->localScale();
      p.delay = launchDelayRange.y > 0 ? engine::Random::Range(launchDelayRange.x, launchDelayRange.y) : 0;
      pieces.emplace_back(o);
    }
  }
}

void ShatterImage::BeginPlayback() {
  if (hideSourceOnShatter)
    if (engine::Image* im = sourceImage.get()) im->SetEnabled(false);
  t = 0;
  playing = true;
  for (const Piece& p : data) {
    if (engine::LayoutRect* rt = p.rt.get()) {
      rt->SetLocalScale({0, 0, 0});
      rt->SetAnchoredPosition({0, 0});
    }
    if (engine::CanvasGroup* cg = p.cg.get()) cg->alpha = 1;
  }
}

void ShatterImage::OnFrame() {
  if (!playing) return;
  const float dt = engine::time().unscaledDeltaTime;
  t += dt;
  for (const Piece& p : data) {
    engine::LayoutRect* rt = p.rt.get();
    if (!rt) continue;
    // Each piece has its own progress: at t = 0.175 with a delay of 0.01 and a duration of 0.33, u
    // is 0.5. A duration of 0 or less jumps straight to the end.
    const float u = duration > 0 ? Clamp01(std::max(t - p.delay, 0.f) / duration) : 1.f;
    rt->SetAnchoredPosition(p.endOffset * moveEase.Evaluate(u));
    // The spin runs for the whole play, during the delay and after the flight as well.
    rt->SetLocalRotation(rt->localRotation() * engine::Quaternion::Euler(0, 0, p.angVel * dt));
    // At the default boost of 2.5 a piece reaches full size at u = 0.4 and keeps it.
    const float w = Clamp01(u * std::max(scaleBoost, 0.01f));
    rt->SetLocalScale(p.baseScale * Smooth(w));
    if (u > fadeStart) {
      const float a = fadeStart == 1 ? 0.f : Clamp01((u - fadeStart) / (1 - fadeStart));
      if (engine::CanvasGroup* cg = p.cg.get()) cg->alpha = 1 - Smooth(a);
    }
  }
  // Runs after the loop because the callback may start a new play, which rebuilds data. The end
  // test then sees t back at 0 and, with a positive duration, leaves the new play running.
  if (t >= callbackDuration) CallbackInvoke();
  if (t >= duration + std::max(launchDelayRange.y, 0.f)) {
    playing = false;
    ClearRuntime();
  }
}

void ShatterImage::CallbackInvoke() {
  // Taken out before the call, so a new play started from the callback keeps its own.
  if (!onCompleteCallback) return;
  auto fn = std::move(onCompleteCallback);
  onCompleteCallback = nullptr;
  fn();
}

void ShatterImage::ClearRuntime() {
  // The objects go at the end of the frame but their sprites go now: hidden at once, a piece
  // is never drawn without its sprite (as a white rectangle).
  for (const auto& o : pieces)
    if (engine::SceneObject* live = o.get()) {
      live->SetActive(false);
      engine::App::Current().Destroy(live);
    }
  pieces.clear();
  createdSprites.clear();
}

void ShatterImage::StopAndCleanup() {
  playing = false;
  ClearRuntime();
  if (engine::Image* im = sourceImage.get()) im->SetEnabled(true);
}

}  // namespace brix
