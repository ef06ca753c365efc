#pragma once
// Timed moves of positions: a layout rectangle's anchored position (2-D or 3-D) or any
// transform's world position, from where it is at the move's first step to a target over a
// duration in seconds of game time, eased out (quadratic: fast start, gentle stop), without
// snapping to whole units. The frame loop advances every move once per frame, after the frame
// tasks. A move's clock starts in the frame after the one that started it, so it lasts its
// duration measured from its start; a duration of 0 or less ends at the first step. A move whose
// target is destroyed ends without calling its completion callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class App;
class LayoutRect;
class Transform;

struct TweenState;

// A handle to one move; it stays valid (and inactive) after the move has ended.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}

  bool IsActive() const;
  bool IsComplete() const;
  // Called once, after the final value is applied.
  Tween& OnComplete(std::function<void()> fn);
  // Advance by unscaled (real) time instead of game time.
  Tween& SetUnscaled(bool on = true);
  // Ends the move where it is, or (with `complete`) at its target with its callback.
  void Kill(bool complete = false);

 private:
  std::shared_ptr<TweenState> s_;
};

class Tweens {
 public:
  static Tween MoveAnchored(LayoutRect* target, Vector2 to, float duration);
  static Tween MoveAnchored3D(LayoutRect* target, Vector3 to, float duration);
  static Tween MoveWorld(Transform* target, Vector3 to, float duration);
  // Ends every move of `target`; returns how many were running.
  static int KillAll(const Transform* target, bool complete = false);
  // The default easing: 1 - (1 - t)^2.
  static float Ease(float t);

  // The running app's moves; nullptr when no app runs.
  static Tweens* Get();
  size_t activeCount() const;
  void Install(App& app, const std::shared_ptr<Tweens>& self);

 private:
  friend class Tween;
  static Tween Start(Transform* target, int kind, Vector3 to, float duration);
  void Step();
  std::vector<std::shared_ptr<TweenState>> active_;
};

}  // namespace engine
