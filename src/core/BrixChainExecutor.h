#pragma once
// One step chain: steps that run one after another, each after its own delay, driven once a
// frame by a frame task on BrixChain. Build with BrixChain::Inst()->Execute(a, 0)->Then(b, 0.5),
// then Start(). An executor is always owned by a std::shared_ptr (Start hands itself to the task).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brix {

struct BrixChainExecuteInfo {
  std::function<void()> func;  // may be empty: the step only waits
  float delay = 0;             // seconds, counted from the frame after the previous step ran
  bool invoked = false;        // set when the step is taken, before func runs
};

class BrixChainExecutor : public std::enable_shared_from_this<BrixChainExecutor> {
 public:
  // Appends a step. Throws std::logic_error once the step list has been released.
  std::shared_ptr<BrixChainExecutor> Then(std::function<void()> func, float delay);
  // Runs the chain from its current step; the first step can run inside this call.
  void Start();
  // No further step runs; the running task releases the step list on its next step.
  void Stop();
  // One step of the chain; the frame task calls it once a frame.
  void Update();
  bool IsEnd() const { return isEnd_; }

  float time = 0;
  int32_t index = 0;
  // The steps; none once released (after the chain's frame task saw it end). Shared, so that a
  // script that holds a step changes the chain's own step when it writes to it.
  std::optional<std::vector<std::shared_ptr<BrixChainExecuteInfo>>> infoList =
      std::vector<std::shared_ptr<BrixChainExecuteInfo>>{};

 private:
  bool isEnd_ = false;
};

}  // namespace brix
