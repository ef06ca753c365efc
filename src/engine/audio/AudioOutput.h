#pragma once
// Where sound sources send their clips. Headless runs have none and stay silent; the windowed
// player installs the SDL one. Sources keep their own timing either way, so a run sounds or not
// without changing what the game sees.
#include <memory>

namespace engine {

class SoundClip;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts `clip` from its beginning at a volume in [0, 1]: a voice id above 0, or 0 when it
  // cannot sound (no free voice, a clip the device cannot decode).
  virtual int Play(const SoundClip& clip, bool loop, float volume) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  // Stopping a voice that has ended (or never started) does nothing.
  virtual void Stop(int voice) = 0;
  // Whether the voice still sounds; one that does not loop ends by itself.
  virtual bool IsPlaying(int voice) const = 0;

  // Makes `out` the running app's output (replacing the one before); nullptr: silent.
  static void Install(std::unique_ptr<AudioOutput> out);
  // The running app's output, or nullptr when it is silent.
  static AudioOutput* Current();
};

}  // namespace engine
