#pragma once
// A sound source with a small surface for scripts: it adds its own engine sound source each time
// it is created, and every member forwards to it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/SoundSource.h"

namespace brix {

class BrixAudioSource : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixAudioSource"; }
  engine::Ref<engine::SoundSource> audioSource;

  // Read as none, false or 0 once the sound source is gone; writes then do nothing.
  engine::SoundClip* clip() const;
  void SetClip(engine::SoundClip* c);
  bool loop() const;
  void SetLoop(bool on);
  float volume() const;
  void SetVolume(float v);
  bool mute() const;
  void SetMute(bool on);

  void Play();
  void Stop();
  // Plays a clip once at a world position through the engine's one-shot player.
  static void PlayClipAtPoint(engine::SoundClip* clip, engine::Vector3 pos, float volume);

 protected:
  void OnCreate() override;
};

}  // namespace brix
