/*
 * Turns each co_await in a task into an entry in its TaskState. An await_transform overload picks
 * the kind of wait, then WaitAwaiter either lets the coroutine run on or stores what it waits for.
 * TaskRef::Stop ends a task from outside through the same shared state.
 */
#include "engine/Task.h"

#include "engine/App.h"

namespace engine {

bool Task::WaitAwaiter::await_ready() {
  switch (kind) {
    case TaskState::Wait::Until:
      return condition();
    case TaskState::Wait::OtherTask:
      return !other || other->done || other->cancelled;
    default:
      return false;
  }
}

void Task::WaitAwaiter::await_suspend(std::coroutine_handle<>) {
  const Time& now = time();
  state->wait = kind;
  state->frame = now.frameCount;
  state->condition = std::move(condition);
  state->other = std::move(other);
  // Deadlines count from the moment of suspension: 0.5 seconds awaited at time 10 gives until =
  // 10.5.
  if (kind == TaskState::Wait::GameTime) state->until = now.time + amount;
  if (kind == TaskState::Wait::RealTime) state->until = now.realtimeSinceStartup + amount;
}

Task::WaitAwaiter Task::promise_type::await_transform(NextFrame) {
  return {state.get(), TaskState::Wait::Frame, 0, {}, {}};
}
Task::WaitAwaiter Task::promise_type::await_transform(WaitSeconds w) {
  return {state.get(), TaskState::Wait::GameTime, w.seconds, {}, {}};
}
Task::WaitAwaiter Task::promise_type::await_transform(WaitRealSeconds w) {
  return {state.get(), TaskState::Wait::RealTime, w.seconds, {}, {}};
}
Task::WaitAwaiter Task::promise_type::await_transform(WaitUntil w) {
  return {state.get(), TaskState::Wait::Until, 0, std::move(w.condition), {}};
}
Task::WaitAwaiter Task::promise_type::await_transform(TaskRef t) {
  return {state.get(), TaskState::Wait::OtherTask, 0, {}, t.state()};
}
Task::WaitAwaiter Task::promise_type::await_transform(Task&& t) {
  // The child's first step runs inside StartTask, so a child that finishes at once makes
  // await_ready true and the parent goes on without suspending.
  TaskRef child = App::Current().StartTask(state->host.get(), std::move(t));
  return {state.get(), TaskState::Wait::OtherTask, 0, {}, child.state()};
}

void TaskRef::Stop() {
  if (!s_ || s_->done || s_->cancelled) return;
  if (Behaviour* b = s_->host.get()) App::Current().TaskEnded(b);
  s_->cancelled = true;
  // A running coroutine must not have its frame destroyed beneath it, so it is only marked.
  // Otherwise the handle is cleared first, so that destructors of the frame's locals never see a
  // handle to a dying frame.
  if (!s_->running && s_->handle) {
    auto h = s_->handle;
    s_->handle = nullptr;
    h.destroy();
  }
}

}  // namespace engine
