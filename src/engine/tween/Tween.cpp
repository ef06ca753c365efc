/*
 * Runs timed position moves, one step per frame. Starting a move puts a shared state in the active
 * list and returns a handle to the same state. The frame hook calls Step, which reads the start
 * position, writes eased values and passes a move that has run its time to Finish. Ending a move
 * just marks its state done; the next Step takes it off the list, so handles and the list agree
 * without searching each other.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <stdexcept>

#include "engine/App.h"
#include "engine/AppLocal.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

enum TweenKind { kAnchored2D = 0, kAnchored3D = 1, kWorld = 2 };

struct TweenState {
  Ref<Transform> target;
  int kind = kWorld;
  Vector3 from, to;
  float duration = 0;
  float elapsed = 0;
  int64_t startFrame = 0;
  bool started = false;
  bool unscaled = false;
  bool done = false;
  bool completed = false;
  std::function<void()> onComplete;
};

namespace {
// World moves accept any transform, so the rectangle type is tested at run time. The anchored
// kinds start only from LayoutRect pointers, which is what makes the static_cast valid.
Vector3 Read(const TweenState& s, Transform* t) {
  if (s.kind == kWorld) {
    if (auto* r = dynamic_cast<LayoutRect*>(t)) return r->position();
    return t->position();
  }
  auto* r = static_cast<LayoutRect*>(t);
  return s.kind == kAnchored3D ? r->anchoredPosition3D() : Vector3(r->anchoredPosition());
}

void Write(const TweenState& s, Transform* t, Vector3 v) {
  if (s.kind == kWorld) {
    if (auto* r = dynamic_cast<LayoutRect*>(t))
      r->SetPosition(v);
    else
      t->SetPosition(v);
    return;
  }
  auto* r = static_cast<LayoutRect*>(t);
  if (s.kind == kAnchored3D)
    r->SetAnchoredPosition3D(v);
  else
    r->SetAnchoredPosition(v.xy());
}

void Finish(TweenState& s, Transform* t) {
  if (!s.started) s.from = Read(s, t);
  s.started = true;
  Write(s, t, s.to);
  // Set before the callback runs, so a Kill or KillAll made inside it skips this move and
  // IsComplete already answers true.
  s.done = s.completed = true;
  if (auto fn = std::move(s.onComplete)) App::Guard(fn);
}
}  // namespace

// Progress is clamped first; halfway gives 0.5 * (2 - 0.5) = 0.75.
float Tweens::Ease(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * (2 - t);
}

Tweens* Tweens::Get() { return AppLocal<Tweens>::Get(); }

void Tweens::Install(App& app, const std::shared_ptr<Tweens>& self) {
  app.AddPhaseHook(FramePhase::Tweens, [self] { self->Step(); });
}

size_t Tweens::activeCount() const {
  return static_cast<size_t>(
      std::count_if(active_.begin(), active_.end(), [](const auto& s) { return !s->done; }));
}

Tween Tweens::Start(Transform* target, int kind, Vector3 to, float duration) {
  if (!target) throw std::invalid_argument("a move needs a target");
  Tweens* self = Get();
  if (!self) throw std::logic_error("a move needs a running app");
  auto s = std::make_shared<TweenState>();
  s->target = Ref<Transform>(target);
  s->kind = kind;
  s->to = to;
  s->duration = duration;
  s->startFrame = time().frameCount;
  self->active_.push_back(s);
  return Tween(s);
}

Tween Tweens::MoveAnchored(LayoutRect* target, Vector2 to, float duration) {
  return Start(target, kAnchored2D, to, duration);
}
Tween Tweens::MoveAnchored3D(LayoutRect* target, Vector3 to, float duration) {
  return Start(target, kAnchored3D, to, duration);
}
Tween Tweens::MoveWorld(Transform* target, Vector3 to, float duration) {
  return Start(target, kWorld, to, duration);
}

int Tweens::KillAll(const Transform* target, bool complete) {
  Tweens* self = AppLocal<Tweens>::Peek();
  if (!self) return 0;
  int n = 0;
  // Iterates a copy because completing a move runs its callback, which may start another and grow
  // active_.
  auto list = self->active_;
  for (auto& s : list)
    if (!s->done && s->target.Is(target)) {
      Tween(s).Kill(complete);
      ++n;
    }
  return n;
}

void Tweens::Step() {
  const Time& clock = time();
  auto list = active_;  // callbacks may start new moves
  for (auto& s : list) {
    if (s->done) continue;
    Transform* t = s->target.get();
    if (!t) {
      s->done = true;
      continue;
    }
    // The start position is read here, not in Start, so changes made to the target in between
    // count.
    if (!s->started) {
      s->from = Read(*s, t);
      s->started = true;
    }
    // A move started in frame 10 and stepped in that frame writes its start position; frame 11
    // adds the first delta.
    if (clock.frameCount > s->startFrame)
      s->elapsed += s->unscaled ? clock.unscaledDeltaTime : clock.deltaTime;
    float progress = s->duration > 0 ? s->elapsed / s->duration : 1;
    if (progress >= 1) {
      Finish(*s, t);
      continue;
    }
    Write(*s, t, s->from + (s->to - s->from) * Ease(progress));
  }
  std::erase_if(active_, [](const auto& s) { return s->done; });
}

bool Tween::IsActive() const { return s_ && !s_->done; }
bool Tween::IsComplete() const { return s_ && s_->completed; }

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (s_ && !s_->done) s_->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::SetUnscaled(bool on) {
  if (s_) s_->unscaled = on;
  return *this;
}

void Tween::Kill(bool complete) {
  if (!s_ || s_->done) return;
  Transform* t = s_->target.get();
  if (complete && t) {
    Finish(*s_, t);
    return;
  }
  s_->done = true;
  // Frees what the callback captured, even while handles keep the state alive.
  s_->onComplete = nullptr;
}

}  // namespace engine
