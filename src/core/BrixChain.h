#pragma once
// Hosts the frame tasks that run step chains (BrixChainExecutor). Holds no chain state itself.
#include <functional>
#include <memory>

#include "core/BrixChainExecutor.h"
#include "core/BrixSingleton.h"
#include "engine/Task.h"

namespace brix {

class BrixChain : public BrixSingleton<BrixChain> {
 public:
  // A new executor whose first step is (func, delay); not started.
  std::shared_ptr<BrixChainExecutor> Execute(std::function<void()> func, float delay);
  // Starts the frame task that drives `executor`, leaving its end flag and time as they are.
  void StartExecutor(const std::shared_ptr<BrixChainExecutor>& executor);
  // Releases the executor's step list; nothing for none.
  void OnExecutorEnd(BrixChainExecutor* executor);

 private:
  engine::Task RunExecutor(std::shared_ptr<BrixChainExecutor> executor);
};

}  // namespace brix
