#include "core/BrixChain.h"

#include <stdexcept>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"

namespace brix {

std::shared_ptr<BrixChainExecutor> BrixChain::Execute(std::function<void()> func, float delay) {
  auto executor = std::make_shared<BrixChainExecutor>();
  executor->Then(std::move(func), delay);
  return executor;
}

void BrixChain::StartExecutor(const std::shared_ptr<BrixChainExecutor>& executor) {
  StartTask(RunExecutor(executor));
}

void BrixChain::OnExecutorEnd(BrixChainExecutor* executor) {
  if (!executor) return;
  if (executor->infoList) executor->infoList->clear();
  executor->infoList.reset();
}

// The task holds the executor by shared pointer, so a chain runs on even if its creator drops it.
engine::Task BrixChain::RunExecutor(std::shared_ptr<BrixChainExecutor> executor) {
  while (!executor->IsEnd()) {
    executor->Update();
    co_await engine::NextFrame{};
  }
  OnExecutorEnd(executor.get());
}

std::shared_ptr<BrixChainExecutor> BrixChainExecutor::Then(std::function<void()> func, float delay) {
  if (!infoList) throw std::logic_error("the chain has ended and released its steps");
  infoList->push_back(
      std::make_shared<BrixChainExecuteInfo>(BrixChainExecuteInfo{std::move(func), delay, false}));
  return shared_from_this();
}

void BrixChainExecutor::Start() {
  isEnd_ = false;
  time = 0;
  BrixChain::Inst()->StartExecutor(shared_from_this());
}

void BrixChainExecutor::Stop() {
  isEnd_ = true;
  time = 0;
}

void BrixChainExecutor::Update() {
  if (isEnd_) return;
  // A released list counts as no steps left.
  if (!infoList || index >= static_cast<int32_t>(infoList->size())) {
    isEnd_ = true;
    return;
  }
  time += engine::time().deltaTime;
  // Held by its own reference: the action may add steps or a script may replace the list.
  const std::shared_ptr<BrixChainExecuteInfo> stepRef = (*infoList)[static_cast<size_t>(index)];
  BrixChainExecuteInfo& step = *stepRef;
  if (time < step.delay) return;
  step.invoked = true;
  time = 0;
  index += 1;
  if (!step.func) return;
  // A copy: the action may add steps, which can move the list.
  std::function<void()> func = step.func;
  try {
    func();
  } catch (const std::exception& e) {
    engine::Log::ErrorF("ZelChain异常了：{0}", engine::DemangledName(typeid(e)) + ": " + e.what());
  } catch (...) {
    engine::Log::ErrorF("ZelChain异常了：{0}", "unknown failure");
  }
}

}  // namespace brix
