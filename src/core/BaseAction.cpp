/*
 * Keeps the started and ended flags of an action, stamps its times, and announces both changes by
 * event before calling the subclass hook.
 */
#include "core/BaseAction.h"

#include <memory>

#include "core/BrixEventManager.h"

namespace brix {

void BaseAction::StartAction(float gameTime) {
  if (isStarted_) return;
  startTime_ = gameTime;
  lastUpdateTime_ = gameTime;
  // Set before the event and the hook, so a nested StartAction returns at the guard.
  isStarted_ = true;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnActionStart,
                                      std::make_shared<BrixIntEventParam>(actionId_));
  OnStartActin();
}

void BaseAction::UpdateAction(float gameTime) {
  if (!isStarted_ || isEnded_) return;
  lastUpdateTime_ = gameTime;
  OnUpdateAction();
}

void BaseAction::EndAction(float gameTime) {
  // Having started is not required: ending a child that still waits in a queue sends an end event
  // with no start event before it.
  if (isEnded_) return;
  endTime_ = gameTime;
  isEnded_ = true;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnActionEnd,
                                      std::make_shared<BrixIntEventParam>(actionId_));
  OnEndAction();
}

}  // namespace brix
