#pragma once
// Three procedural animations of a UI icon, driven by time with no animation assets: a pop (grows
// from nothing past its size and settles back), an idle loop (a pulse of scale and an optional bob)
// and a short shake that signals an invalid action (a decaying wobble of position and rotation).
#include <functional>
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

class IconAnimator : public engine::Behaviour {
 public:
  enum class State : int32_t { Popping = 0, Idle = 1 };
  enum class ShakeAxis : int32_t { Horizontal = 0, Vertical = 1, Both = 2 };

  std::string TypeName() const override { return "IconAnimator"; }

  State state = State::Idle;
  bool playWhenEnabled = true;
  float popDuration = 0.45f;
  float overshootScale = 1.15f;
  engine::AnimationCurve popEaseIn = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  bool idleScale = true;
  float idleScaleAmount = 0.05f;
  float idleScaleFreq = 0.5f;
  bool idleFloat = false;
  float idleFloatAmount = 5;
  float idleFloatFreq = 0.5f;
  float shakePosAmplitude = 12;
  float shakeRotAmplitude = 6;
  float shakeDuration = 0.25f;
  int32_t shakeVibrato = 12;
  float shakeDecayExp = 1.6f;
  ShakeAxis shakeAxisDefault = ShakeAxis::Horizontal;
  bool useUnscaledTime = true;

  engine::Ref<engine::LayoutRect> rt;
  engine::Vector3 baseScale{1, 1, 1};
  engine::Vector2 basePos;
  float popT = 0;
  bool shaking = false;
  float shakeT = 0;
  float curShakeDuration = 0, curShakePosAmp = 0, curShakeRotAmp = 0;
  int32_t curShakeVibrato = 0;
  float curShakeDecayExp = 0;
  ShakeAxis curShakeAxis = ShakeAxis::Horizontal;
  float shakePhaseOffset = 0;
  std::function<void()> shakeCompleteCallback;
  std::function<void()> popCompleteCallback;

  void PlayPop();
  void LuaPlayPop(std::function<void()> callback = nullptr);
  void GoIdle();
  void RebindBase();
  // A negative (or not-a-number) argument, and no axis, take the configured default.
  void PlayInvalidShake(float amplitude = -1, float duration = -1, int32_t vibrato = -1, float decayExp = -1,
                        std::optional<ShakeAxis> axis = std::nullopt, float rotAmplitude = -1);
  void LuaDoInvalidShake(std::function<void()> callback = nullptr);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnFrame() override;

 private:
  void SetRotationZ(float degrees);
};

}  // namespace brix
