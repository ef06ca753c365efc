#pragma once
// Plays a sound clip through the app's audio output. Its timing is its own, so headless runs keep
// the same state as runs that sound: a clip that does not loop stops by itself once its length
// has passed.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class SoundClip;

class SoundSource : public Behaviour {
 public:
  std::string TypeName() const override { return "SoundSource"; }

  Ref<SoundClip> clip;
  bool loop = false;
  float volume = 1;
  bool mute = false;
  bool playOnEnable = false;

  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the clip.
  float playTime() const { return playTime_; }

  // Plays `clip` once at a world position on a temporary object that goes away when it ends.
  // The games are flat, so the position places the object but does not pan the sound.
  static SoundSource* PlayClipAtPoint(SoundClip* clip, Vector3 position, float volume = 1);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  float OutputVolume() const;
  void StartVoice();
  void StopVoice();

  bool playing_ = false;
  float playTime_ = 0;
  int voice_ = 0;  // on the audio output; 0 when silent
  bool voiceLoops_ = false;
  float voiceVolume_ = 0;
};

}  // namespace engine
