/*
 * Registers SoundSource as a component under a fixed name and id, exposing its settings as named
 * fields with a description for each.
 */
#include "engine/audio/AudioRegistration.h"

#include "engine/BehaviourRegistration.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/SoundSource.h"

namespace engine {

void RegisterAudioComponents() {
  // Each field name stands both in a Field call and in the Doc list, so adding or renaming one
  // means changing both.
  RegisterBehaviour<SoundSource>("SoundSource")
      .KindId(21)
      .Field("clip", &SoundSource::clip)
      .Field("loop", &SoundSource::loop)
      .Field("volume", &SoundSource::volume)
      .Field("mute", &SoundSource::mute)
      .Field("playOnEnable", &SoundSource::playOnEnable)
      .Doc("Plays a sound clip.", {{"clip", "The clip."},
                                   {"loop", "Starts over at the end."},
                                   {"volume", "Volume, 0 to 1."},
                                   {"mute", "Silenced while it plays on."},
                                   {"playOnEnable", "Starts playing when it is switched on."}});
}

}  // namespace engine
