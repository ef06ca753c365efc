#pragma once
// Cuts a UI image's sprite into a grid of pieces and plays a short burst: every piece starts at
// the image's centre and flies out to its own random end point along an eased path while it
// grows, spins and finally fades; then the pieces and their sprites are destroyed. The pieces
// share the source texture: only sprite records and small objects are made per play.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/assets/Sprite.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

class ShatterImage : public engine::Behaviour {
 public:
  // Far beyond any effect a screen shows; a template asking for more would only exhaust memory.
  static constexpr int64_t kMaxPieces = 10000;

  struct Piece {
    engine::Ref<engine::LayoutRect> rt;
    engine::Ref<engine::CanvasGroup> cg;
    engine::Vector2 endOffset;
    float angVel = 0;
    engine::Vector3 baseScale{1, 1, 1};
    float delay = 0;
  };

  std::string TypeName() const override { return "ShatterImage"; }

  int32_t rows = 6;
  int32_t cols = 6;
  float pieceGapPct = 0;
  engine::Vector2 burstDistance01{0.4f, 0.8f};
  float distanceGlobalScale = 1;
  float corePortion = 0.35f;
  float coreMax01 = 0.25f;
  float distanceExp = 1.6f;
  float directionJitterDeg = 12;
  float duration = 0.33f;
  float callbackDuration = 0.2f;
  // 1 - (1 - u)^3: keys (0, 0) with out-slope 3 and (1, 1) with in-slope 0.
  engine::AnimationCurve moveEase{{{0, 0, 0, 3}, {1, 1, 0, 0}}};
  float scaleBoost = 2.5f;
  float fadeStart = 0.35f;
  float torqueMax = 360;
  engine::Vector2 launchDelayRange{0, 0.02f};
  float circleScale = 1;
  bool hideSourceOnShatter = true;
  bool allowRepeatByKey = true;  // kept for scripts; the effect does not read it
  int32_t triggerKey = 98;       // the B key; kept for scripts; the effect does not read it
  int32_t randomSeed = 0;

  engine::Ref<engine::Image> sourceImage;
  engine::Ref<engine::LayoutRect> sourceRect;
  std::vector<engine::Ref<engine::SceneObject>> pieces;
  std::vector<std::shared_ptr<engine::Sprite>> createdSprites;
  std::vector<Piece> data;
  float t = 0;
  bool playing = false;
  std::function<void()> onCompleteCallback;

  void LuaPlayShatter(std::function<void()> onComplete = nullptr);
  void RestartAndShatter();
  void ShatterOncePrepared();

 protected:
  void OnCreate() override;
  void OnDisable() override { StopAndCleanup(); }
  void OnFrame() override;

 private:
  void PreparePieces();
  void BeginPlayback();
  void StopAndCleanup();
  void ClearRuntime();
  void CallbackInvoke();
};

}  // namespace brix
