/*
 * Runs posted jobs one at a time on a single background thread, which the first post starts. One
 * mutex guards the queue, the stop flag and two counters, jobs posted and jobs done. A drain
 * compares the counters to wait for the jobs posted before it. At program exit the jobs still
 * queued are run before the thread is joined.
 */
#include "engine/bundle/Worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/Log.h"

namespace engine {

namespace {

class LoadingThread {
 public:
  ~LoadingThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
      jobs_.push_back(std::move(job));
      ++posted_;
    }
    wake_.notify_all();
  }

  void Drain() {
    std::unique_lock lock(mutex_);
    // With 5 posted and 3 done the target is 5; a sixth job posted meanwhile is not waited for.
    const uint64_t target = posted_;
    idle_.wait(lock, [&] { return done_ >= target; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      // Unlocked while the job runs, so that the job itself and other threads can post.
      lock.unlock();
      try {
        job();
      } catch (const std::exception& e) {
        Log::Error(std::string("loading thread: ") + e.what());
      }
      lock.lock();
      // Counted after a logged failure too; otherwise a drain would wait forever.
      ++done_;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  uint64_t posted_ = 0, done_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

LoadingThread& loadingThread() {
  static LoadingThread t;
  return t;
}

}  // namespace

void Worker::Post(std::function<void()> job) { loadingThread().Post(std::move(job)); }
void Worker::Drain() { loadingThread().Drain(); }

}  // namespace engine
