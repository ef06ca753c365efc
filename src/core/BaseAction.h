#pragma once
// A timed action: an id, a type, a start, updates and an end, each stamped with the game time
// its owner passes in. Starting and ending are announced once each through the event manager
// (Event_OnActionStart / Event_OnActionEnd with a BrixIntEventParam holding the id). A plain
// BaseAction never ends by itself.
#include <cstdint>

namespace brix {

class ActionQueue;

class BaseAction {
 public:
  BaseAction(int32_t actionId, int32_t actionType) : actionType_(actionType), actionId_(actionId) {}
  virtual ~BaseAction() = default;
  BaseAction(const BaseAction&) = delete;
  BaseAction& operator=(const BaseAction&) = delete;

  void StartAction(float gameTime);
  // Only while started and not ended; does not test for the end (an owning queue does).
  void UpdateAction(float gameTime);
  void EndAction(float gameTime);
  virtual bool IsActionEnd() const { return false; }

  int32_t actionType() const { return actionType_; }
  int32_t actionId() const { return actionId_; }
  float startTime() const { return startTime_; }
  float lastUpdateTime() const { return lastUpdateTime_; }
  float endTime() const { return endTime_; }
  bool isStarted() const { return isStarted_; }
  bool isEnded() const { return isEnded_; }

 protected:
  virtual void OnStartActin() {}
  virtual void OnUpdateAction() {}
  virtual void OnEndAction() {}

 private:
  friend class ActionQueue;  // drives its children's updates
  int32_t actionType_;
  int32_t actionId_;
  float startTime_ = 0;
  float lastUpdateTime_ = 0;
  float endTime_ = 0;
  bool isStarted_ = false;
  bool isEnded_ = false;
};

}  // namespace brix
