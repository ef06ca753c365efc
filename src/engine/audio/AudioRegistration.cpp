#include "engine/audio/AudioRegistration.h"

#include "engine/BehaviourRegistration.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/SoundSource.h"

namespace engine {

void RegisterAudioComponents() {
  RegisterBehaviour<SoundSource>("SoundSource")
      .Field("clip", &SoundSource::clip)
      .Field("loop", &SoundSource::loop)
      .Field("volume", &SoundSource::volume)
      .Field("mute", &SoundSource::mute)
      .Field("playOnEnable", &SoundSource::playOnEnable);
}

}  // namespace engine
