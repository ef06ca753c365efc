#include "core/DurationalAction.h"

#include <algorithm>

namespace brix {

bool DurationalAction::IsActionEnd() const { return lastUpdateTime() - startTime() >= duration_; }

float DurationalAction::GetProgress() const {
  // Dividing by a zero duration would give NaN; such an action is over from the start.
  if (duration_ <= 0) return 1;
  return std::clamp((lastUpdateTime() - startTime()) / duration_, 0.f, 1.f);
}

}  // namespace brix
