#pragma once
// Internal to the web request: the one background thread that runs every transfer. It reads local
// files itself and hands network requests to the network backend (NetBackend.h), which it makes
// for the first of them. Commands are taken in the order they were queued, so an abort followed
// by a new request for the same download path closes the old file before the new one opens it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct WebRequestState;

class WebWorker {
 public:
  // The worker, started on first use and stopped (joined) when the program exits.
  static WebWorker& Instance();
  // The worker if some request has started it, else null: waiting needs no worker.
  static WebWorker* IfStarted();

  void Submit(std::shared_ptr<WebRequestState> s);
  void Cancel(std::shared_ptr<WebRequestState> s);
  void WaitForActivity(double maxSeconds);
  void WaitForCompletion(double maxSeconds);

  // Called from the worker thread: a transfer received bytes, or a request completed.
  void Progressed();
  void Finished();
  // Runs the end of a transfer on a thread of its own. A later transfer into the same download
  // path starts after it; the worker joins it before it stops.
  void Later(const std::string& downloadPath, std::function<void()> job);

 private:
  struct Command {
    bool cancel;
    std::shared_ptr<WebRequestState> state;
  };
  struct Impl;

  WebWorker();
  void Stop();
  void Run();
  void Post(Command c);
  // Waits until `counter` (one of the activity counters below) changes or nothing is in flight.
  void WaitForChange(const uint64_t& counter, double maxSeconds);
  // Wakes the loop, whichever way it waits; called with m_ held.
  void WakeLocked();

  std::unique_ptr<Impl> impl_;
  std::mutex m_;
  std::vector<Command> queue_;
  bool stopping_ = false;
  std::condition_variable wake_;  // the loop's wait while there is no network backend
  std::thread thread_;

  // Activity signal for WaitForActivity: bumped on every progress and completion.
  std::mutex am_;
  std::condition_variable acv_;
  uint64_t generation_ = 0;
  uint64_t completions_ = 0;  // bumped when a request completes
  // Changed under am_; read without it first, since the player asks every frame and mostly
  // nothing is in flight.
  std::atomic<int> inFlight_{0};

  friend struct WorkerStopper;
};

}  // namespace engine
