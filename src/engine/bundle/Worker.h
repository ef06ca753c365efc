#pragma once
// The engine's loading thread: bundle files and assets are read and decoded here, and the
// results are picked up on the main thread by whoever polls the request.
#include <functional>

namespace engine {

class Worker {
 public:
  // Runs `job` on the loading thread, in the order posted.
  static void Post(std::function<void()> job);
  // Blocks until every job posted so far has run (used when a request is waited on at once).
  static void Drain();
};

}  // namespace engine
