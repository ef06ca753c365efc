#pragma once
// An action that ends by itself once `duration` has passed since its start.
#include "core/BaseAction.h"

namespace brix {

class DurationalAction : public BaseAction {
 public:
  DurationalAction(int32_t actionId, int32_t actionType, float duration)
      : BaseAction(actionId, actionType), duration_(duration) {}

  // Elapsed (last update minus start) reached the duration; a duration of 0 or less ends at once.
  bool IsActionEnd() const override;
  // Elapsed over duration in 0..1; 1 for a duration of 0 or less.
  float GetProgress() const;
  float duration() const { return duration_; }

 private:
  float duration_;
};

}  // namespace brix
