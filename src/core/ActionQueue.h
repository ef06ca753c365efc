#pragma once
// An action that runs child actions one after another, one step per tick of its own
// UpdateAction: a child starts on one tick, is updated from the next, and ends (and leaves the
// queue) on the tick at which it reports its end; the next child starts on the following tick.
// A queue never ends by itself.
#include <deque>
#include <memory>

#include "core/BaseAction.h"

namespace brix {

class ActionQueue : public BaseAction {
 public:
  ActionQueue(int32_t actionId, int32_t actionType) : BaseAction(actionId, actionType) {}

  void AddAction(std::shared_ptr<BaseAction> action);
  bool IsEmpty() const { return actionQueue_.empty(); }
  size_t Count() const { return actionQueue_.size(); }
  // Ends `action` now (game time -1) if it is in the queue; it leaves when it reaches the head.
  void RemoveAction(const BaseAction* action);

 protected:
  void OnUpdateAction() override;
  void OnEndAction() override {}

 private:
  std::deque<std::shared_ptr<BaseAction>> actionQueue_;
};

}  // namespace brix
