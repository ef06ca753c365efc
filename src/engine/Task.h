#pragma once
// Frame tasks: C++20 coroutines hosted on a behaviour. The first step runs inside the call that
// starts the task; each co_await of NextFrame, WaitSeconds or WaitRealSeconds suspends for at
// least one frame; WaitUntil and waiting for another task do not suspend when already satisfied.
// A task ends when its host object is destroyed or deactivated. A failure thrown out of a task
// is logged at exception level and ends that task only.
//
// Compiler note: g++ 12 destroys a lambda's by-value captures twice when the lambda is written
// inside the co_await expression (`co_await WaitUntil{[p] {...}}`). Capture by reference there
// (the coroutine frame keeps the locals alive), or build the awaitable as a named local first and
// `co_await std::move(local)`.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/Object.h"

namespace engine {

class Behaviour;
class Task;

struct NextFrame {};
struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> condition;
};

struct TaskState {
  enum class Wait { None, Frame, GameTime, RealTime, Until, OtherTask };
  std::coroutine_handle<> handle;
  Ref<Behaviour> host;
  Wait wait = Wait::None;
  double until = 0;
  int64_t frame = 0;
  std::function<bool()> condition;
  std::shared_ptr<TaskState> other;
  bool done = false;
  bool cancelled = false;
  bool running = false;
  std::exception_ptr error;
};

class TaskRef {
 public:
  TaskRef() = default;
  explicit TaskRef(std::shared_ptr<TaskState> s) : s_(std::move(s)) {}
  bool IsDone() const { return !s_ || s_->done || s_->cancelled; }
  // True when the task ended by a failure thrown out of it.
  bool Failed() const { return s_ && s_->error != nullptr; }
  void Stop();
  const std::shared_ptr<TaskState>& state() const { return s_; }

 private:
  std::shared_ptr<TaskState> s_;
};

class Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    TaskState* state;
    TaskState::Wait kind;
    double amount;
    std::function<bool()> condition;
    std::shared_ptr<TaskState> other;
    bool await_ready();
    void await_suspend(std::coroutine_handle<>);
    void await_resume() const noexcept {}
  };

  struct promise_type {
    std::shared_ptr<TaskState> state = std::make_shared<TaskState>();
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { state->error = std::current_exception(); }
    WaitAwaiter await_transform(NextFrame);
    WaitAwaiter await_transform(WaitSeconds w);
    WaitAwaiter await_transform(WaitRealSeconds w);
    WaitAwaiter await_transform(WaitUntil w);
    WaitAwaiter await_transform(TaskRef t);
    // Awaiting a task that is not started yet starts it on the same host, then waits for it.
    WaitAwaiter await_transform(Task&& t);
  };

  Task(Task&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

}  // namespace engine
