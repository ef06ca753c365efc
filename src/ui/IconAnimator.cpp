#include "ui/IconAnimator.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/tween/Random.h"
#include "engine/ui/UiObject.h"

namespace brix {

namespace {
constexpr float kTwoPi = 6.28318530718f;

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// sin(2 pi T f). Idle icons share the clock and mostly the frequency, so the last answer is kept:
// a thousand icons then cost one sine a frame (main thread only, like the animator).
float Wave(double T, float freq) {
  static double lastT = -1;
  static float lastFreq = 0, last = 0;
  if (T != lastT || freq != lastFreq) {
    lastT = T;
    lastFreq = freq;
    last = static_cast<float>(std::sin(static_cast<double>(kTwoPi) * T * freq));
  }
  return last;
}

// Takes the callback out before calling it: one that the call itself stores (a new pop started
// from the end of the last) is kept for its own animation.
void CallOnce(std::function<void()>& slot) {
  if (!slot) return;
  auto fn = std::move(slot);
  slot = nullptr;
  fn();
}
}  // namespace

void IconAnimator::OnCreate() {
  rt = engine::EnsureLayoutRect(sceneObject());
  baseScale = rt->localScale();
  basePos = rt->anchoredPosition();
}

void IconAnimator::OnEnable() {
  if (playWhenEnabled)
    PlayPop();
  else
    GoIdle();
}

void IconAnimator::PlayPop() {
  state = State::Popping;
  popT = 0;
  rt->SetLocalScale({0, 0, 0});
  rt->SetAnchoredPosition(basePos);
}

void IconAnimator::LuaPlayPop(std::function<void()> callback) {
  popCompleteCallback = std::move(callback);
  PlayPop();
}

void IconAnimator::GoIdle() {
  state = State::Idle;
  rt->SetLocalScale(baseScale);
}

void IconAnimator::RebindBase() {
  baseScale = rt->localScale();
  basePos = rt->anchoredPosition();
}

void IconAnimator::PlayInvalidShake(float amplitude, float duration, int32_t vibrato, float decayExp,
                                    std::optional<ShakeAxis> axis, float rotAmplitude) {
  // `>= 0` is false for NaN as well, which takes the default too.
  curShakePosAmp = amplitude >= 0 ? amplitude : shakePosAmplitude;
  curShakeDuration = duration >= 0 ? duration : shakeDuration;
  curShakeVibrato = vibrato >= 0 ? vibrato : shakeVibrato;
  curShakeDecayExp = decayExp >= 0 ? decayExp : shakeDecayExp;
  curShakeRotAmp = rotAmplitude >= 0 ? rotAmplitude : shakeRotAmplitude;
  curShakeAxis = axis ? *axis : shakeAxisDefault;
  shakeT = 0;
  shaking = true;
  shakePhaseOffset = engine::Random::value() * kTwoPi;
}

void IconAnimator::LuaDoInvalidShake(std::function<void()> callback) {
  shakeCompleteCallback = std::move(callback);
  PlayInvalidShake();
}

void IconAnimator::SetRotationZ(float degrees) {
  engine::Vector3 e = rt->localRotation().EulerAngles();
  rt->SetLocalRotation(engine::Quaternion::Euler(e.x, e.y, degrees));
}

void IconAnimator::OnFrame() {
  engine::LayoutRect* r = rt.get();
  if (!r) return;
  const engine::Time& clock = engine::time();
  const float dt = useUnscaledTime ? clock.unscaledDeltaTime : clock.deltaTime;
  const double T = useUnscaledTime ? clock.unscaledTime : clock.time;

  if (state == State::Idle) {
    float k = 1;
    // The phase comes from the absolute time, so all idle icons pulse in step.
    if (idleScale && idleScaleFreq > 0 && idleScaleAmount > 0)
      k = 1 + Wave(T, idleScaleFreq) * idleScaleAmount;
    r->SetLocalScale(baseScale * k);
    engine::Vector2 p = basePos;
    if (idleFloat && idleFloatFreq > 0 && idleFloatAmount > 0)
      p.y += Wave(T, idleFloatFreq) * idleFloatAmount;
    if (r->anchoredPosition() != p) r->SetAnchoredPosition(p);
  }

  if (state == State::Popping) {
    popT += dt;
    const float t = Clamp01(popT / std::max(popDuration, 0.0001f));
    float s;
    if (t < 0.7f)
      s = overshootScale * Clamp01(popEaseIn.Evaluate(t / 0.7f));
    else
      s = overshootScale + (1 - overshootScale) * Clamp01((t - 0.7f) / 0.3f);
    r->SetLocalScale(baseScale * s);
    if (t >= 1) {
      r->SetLocalScale(baseScale);
      GoIdle();
      CallOnce(popCompleteCallback);
    }
  }

  if (shaking) {
    shakeT += dt;
    const float t = Clamp01(shakeT / std::max(curShakeDuration, 0.0001f));
    const float decay = std::pow(1 - t, curShakeDecayExp);
    const float theta = shakePhaseOffset + static_cast<float>(curShakeVibrato) * kTwoPi * t;
    const float wave = std::sin(theta);
    engine::Vector2 d{1, 0};
    if (curShakeAxis == ShakeAxis::Vertical) {
      d = {0, 1};
    } else if (curShakeAxis == ShakeAxis::Both) {
      engine::Vector2 c{std::cos(theta), std::sin(theta)};
      const float len = std::sqrt(c.x * c.x + c.y * c.y);
      d = len > 1e-5f ? engine::Vector2{c.x / len, c.y / len} : engine::Vector2{0, 0};
    }
    r->SetAnchoredPosition(r->anchoredPosition() + d * (wave * decay * curShakePosAmp));
    SetRotationZ(wave * decay * curShakeRotAmp);
    if (t >= 1) {
      shaking = false;
      SetRotationZ(0);
      CallOnce(shakeCompleteCallback);
    }
  }

  if (!shaking) {
    const engine::Quaternion q = r->localRotation();
    // Most frames the icon is not turned at all; only then is the angle worth reading.
    if ((q.x != 0 || q.y != 0 || q.z != 0) && std::fabs(q.EulerAngles().z) > 0.001f) SetRotationZ(0);
  }
}

}  // namespace brix
