/*
 * Steps the child at the head of a queue through start, update and end, at most one stage per
 * tick, with the queue's own update time as the clock.
 */
#include "core/ActionQueue.h"

namespace brix {

void ActionQueue::AddAction(std::shared_ptr<BaseAction> action) {
  if (action) actionQueue_.push_back(std::move(action));
}

void ActionQueue::RemoveAction(const BaseAction* action) {
  // Marks the child as ended without erasing it, so the loop itself does not alter the deque;
  // OnUpdateAction drops it later, using up one tick.
  for (const auto& a : actionQueue_)
    if (a.get() == action) a->EndAction(-1);
}

void ActionQueue::OnUpdateAction() {
  if (actionQueue_.empty()) return;
  // Held: the child's hooks may change the queue.
  std::shared_ptr<BaseAction> head = actionQueue_.front();
  const float now = lastUpdateTime();
  if (head->isEnded()) {
    actionQueue_.pop_front();
    return;
  }
  if (!head->isStarted()) {
    head->StartAction(now);
    return;
  }
  head->lastUpdateTime_ = now;
  head->OnUpdateAction();
  if (head->IsActionEnd()) {
    head->EndAction(now);
    // The hooks may already have removed or replaced the head, so pop only if it is still the same
    // child.
    if (!actionQueue_.empty() && actionQueue_.front() == head) actionQueue_.pop_front();
  }
}

}  // namespace brix
