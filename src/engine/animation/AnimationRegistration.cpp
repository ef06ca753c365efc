/*
 * Registers AnimationPlayer under the name its TypeName returns, with the controller path and
 * speed as fields; its runtimeController and parameters are not registered here.
 */
#include "engine/animation/AnimationRegistration.h"

#include "engine/BehaviourRegistration.h"
#include "engine/animation/AnimationPlayer.h"

namespace engine {

void RegisterAnimationComponents() {
  RegisterBehaviour<AnimationPlayer>("AnimationPlayer")
      .KindId(2)
      .Field("controller", &AnimationPlayer::controller)
      .Field("speed", &AnimationPlayer::speed)
      .Doc("Plays the states of an animation controller.");
}

}  // namespace engine
