#pragma once
// Sound through SDL2's audio on SDL2_mixer: each clip is decoded once (WAV or Ogg) and kept while
// the clip lives; every voice is a mixer channel. Only the windowed player links it.
#include <memory>

#include "engine/audio/AudioOutput.h"

namespace engine {

class SdlAudio : public AudioOutput {
 public:
  // Opens the default audio device (SDL_AUDIODRIVER chooses the driver). Throws
  // std::runtime_error when there is none.
  SdlAudio();
  ~SdlAudio() override;

  int Play(const SoundClip& clip, bool loop, float volume) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) const override;

  // The clip's length as the device decodes it, in seconds; 0 when it cannot be decoded.
  double DecodedSeconds(const SoundClip& clip);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
