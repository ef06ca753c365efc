/*
 * Adds scaled game time to the current state's time, without wrapping.
 */
#include "engine/animation/AnimationPlayer.h"

#include "engine/Time.h"

namespace engine {

void AnimationPlayer::OnFrame() {
  if (!state_.empty()) stateTime_ += time().deltaTime * speed;
}

}  // namespace engine
