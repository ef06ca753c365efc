/*
 * Queues pointer and text actions as they are reported; the input phase then folds them into each
 * pointer's last position and held state and passes them on in order. Position and held queries
 * therefore don't reflect an action until TakeQueue has run.
 */
#include "engine/input/Input.h"

#include "engine/App.h"
#include "engine/AppLocal.h"

namespace engine {

Input* Input::Get() { return AppLocal<Input>::Get(); }

void Input::Install(App& app, const std::shared_ptr<Input>& self) {
  dispatcher_ = MakePointerDispatcher();
  // The hook shares ownership of the Input, and it uses the dispatcher of `self`, so `self` must
  // be this same object.
  app.AddPhaseHook(FramePhase::Input, [self] { self->dispatcher_->Process(self->TakeQueue()); });
}

void Input::PointerDown(Vector2 screen, PointerButton button, int pointerId) {
  queue_.push_back({PointerAction::Kind::Down, pointerId, button, screen, {}});
}
void Input::PointerMove(Vector2 screen, int pointerId) {
  queue_.push_back({PointerAction::Kind::Move, pointerId, PointerButton::Left, screen, {}});
}
void Input::PointerUp(Vector2 screen, PointerButton button, int pointerId) {
  queue_.push_back({PointerAction::Kind::Up, pointerId, button, screen, {}});
}
void Input::Tap(Vector2 screen, int pointerId) {
  PointerDown(screen, PointerButton::Left, pointerId);
  PointerUp(screen, PointerButton::Left, pointerId);
}
void Input::TypeText(std::string text) {
  queue_.push_back({PointerAction::Kind::Text, 0, PointerButton::Left, {}, std::move(text)});
}

// The reference points into seen_, so a later call that adds a pointer may invalidate it.
Input::Seen& Input::SeenFor(int pointerId) {
  for (auto& s : seen_)
    if (s.id == pointerId) return s;
  seen_.push_back({pointerId, {}, false});
  return seen_.back();
}

std::vector<PointerAction> Input::TakeQueue() {
  // Emptied before dispatch, so whatever a handler queues meanwhile waits for the next take.
  auto q = std::move(queue_);
  queue_.clear();
  for (const auto& a : q) {
    // Text carries pointer id 0 and a default position, which would otherwise overwrite the
    // mouse's.
    if (a.kind == PointerAction::Kind::Text) continue;
    Seen& s = SeenFor(a.pointerId);
    s.position = a.position;
    if (a.kind == PointerAction::Kind::Down) s.held = true;
    // After a Tap, both actions fall in one batch and the pointer ends up not held.
    if (a.kind == PointerAction::Kind::Up) s.held = false;
  }
  return q;
}

Vector2 Input::pointerPosition(int pointerId) const {
  for (const auto& s : seen_)
    if (s.id == pointerId) return s.position;
  return {};
}

bool Input::pointerHeld(int pointerId) const {
  for (const auto& s : seen_)
    if (s.id == pointerId) return s.held;
  return false;
}

}  // namespace engine
