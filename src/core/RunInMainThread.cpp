#include "core/RunInMainThread.h"

#include <atomic>

#include "engine/App.h"

namespace brix {

std::recursive_mutex& RunInMainThread::Lock() {
  static std::recursive_mutex m;
  return m;
}

std::deque<std::function<void()>>& RunInMainThread::_executionQueue() {
  static std::deque<std::function<void()>> q;
  return q;
}

RunInMainThread* RunInMainThread::Inst() {
  if (!_inst) {
    engine::SceneObject* o = engine::SceneObject::Create("RunInMainThread");
    o->MarkSurvivesSceneLoad();
    _inst = engine::Ref<RunInMainThread>(o->AddComponent<RunInMainThread>());
  }
  return _inst.get();
}

namespace {
// Set with the queue's lock held whenever work is queued, so the drain of every frame can see an
// empty queue without taking the lock.
std::atomic<bool> gQueued{false};
}  // namespace

void RunInMainThread::Enqueue(TaskFactory action) {
  std::lock_guard lock(Lock());
  _executionQueue().push_back([action = std::move(action)] {
    if (RunInMainThread* self = _inst.get()) self->StartTask(action());
  });
  gQueued.store(true, std::memory_order_release);
}

// The by-value parameter gives the coroutine frame its own copy of the action.
engine::Task RunInMainThread::ActionWrapper(std::function<void()> a) {
  a();
  co_await engine::NextFrame{};
}

void RunInMainThread::Run(std::function<void()> action) {
  Enqueue([action = std::move(action)] { return ActionWrapper(action); });
}

// The main thread must not block on the future before the drain, because OnFrame is what completes
// it.
std::future<bool> RunInMainThread::EnqueueAsync(std::function<void()> action) {
  // std::function needs a copyable callable and a promise can only be moved, so the promise is
  // shared.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> result = done->get_future();
  auto wrapped = [action = std::move(action), done] {
    try {
      action();
      done->set_value(true);
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  };
  Enqueue([wrapped] { return ActionWrapper(wrapped); });
  return result;
}

void RunInMainThread::OnFrame() {
  if (!gQueued.load(std::memory_order_acquire)) return;
  // The lock is held for the whole drain; work queued by a drained action runs in this drain.
  std::lock_guard lock(Lock());
  auto& queue = _executionQueue();
  while (!queue.empty()) {
    auto entry = std::move(queue.front());
    queue.pop_front();
    entry();
  }
  gQueued.store(false, std::memory_order_relaxed);
}

}  // namespace brix
