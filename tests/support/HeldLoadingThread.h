#pragma once
// Keeps the engine's loading thread busy until released, so that a load posted meanwhile is
// surely still under way: tests of what happens during a load then do not race the thread.
#include <future>

#include "engine/bundle/Worker.h"

namespace brixtest {

class HeldLoadingThread {
 public:
  HeldLoadingThread() {
    engine::Worker::Post([held = released_.get_future().share()] { held.wait(); });
  }
  ~HeldLoadingThread() { Release(); }
  HeldLoadingThread(const HeldLoadingThread&) = delete;
  HeldLoadingThread& operator=(const HeldLoadingThread&) = delete;
  // Lets the thread go on; before anything that waits for it (a load joined at once).
  void Release() {
    if (!released) released_.set_value();
    released = true;
  }

 private:
  std::promise<void> released_;
  bool released = false;
};

}  // namespace brixtest
