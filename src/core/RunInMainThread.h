#pragma once
// Hands work from any thread to the main thread. Work waits in one queue, guarded by one
// re-entrant lock, and is drained once a frame by a behaviour on a persistent scene object; each
// piece runs as a frame task. Nothing runs before Inst() has been read on the main thread.
#include <deque>
#include <functional>
#include <future>
#include <mutex>

#include "engine/SceneObject.h"

namespace brix {

class RunInMainThread : public engine::Behaviour {
 public:
  // Creates the dispatcher on first use; main thread only.
  static RunInMainThread* Inst();
  void InitInstance() {}

  // Any thread: queues `action` to run on the main thread; returns at once.
  static void Run(std::function<void()> action);
  // The same; the future completes with true after `action` ran, or with what it threw.
  static std::future<bool> EnqueueAsync(std::function<void()> action);

 protected:
  void OnFrame() override;

 private:
  using TaskFactory = std::function<engine::Task()>;
  static void Enqueue(TaskFactory action);
  static engine::Task ActionWrapper(std::function<void()> a);
  static std::recursive_mutex& Lock();
  static std::deque<std::function<void()>>& _executionQueue();

  static inline engine::Ref<RunInMainThread> _inst;
};

}  // namespace brix
