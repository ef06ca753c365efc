/*
 * Keeps a clip's play state by adding up frame time, and mirrors it to a voice on the audio output
 * when there is one. Play() resets the time and starts the voice; OnFrame() then advances the
 * time, passes on volume changes, and stops or wraps at the clip's length. playing_ and playTime_
 * never depend on voice_, so a missing output changes only what is heard.
 */
#include "engine/audio/SoundSource.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/AudioOutput.h"

namespace engine {

float SoundSource::OutputVolume() const { return mute ? 0.f : std::clamp(volume, 0.f, 1.f); }

// Stops the earlier voice first, so a source holds one voice at most. With no output, voice_ stays
// 0 and the timing runs on silently.
void SoundSource::StartVoice() {
  StopVoice();
  AudioOutput* out = AudioOutput::Current();
  SoundClip* c = clip.get();
  if (!out || !c) return;
  voiceLoops_ = loop;
  voiceVolume_ = OutputVolume();
  voice_ = out->Play(*c, voiceLoops_, voiceVolume_);
}

void SoundSource::StopVoice() {
  if (voice_ == 0) return;
  if (AudioOutput* out = AudioOutput::Current()) out->Stop(voice_);
  voice_ = 0;
}

void SoundSource::Play() {
  playTime_ = 0;
  playing_ = clip.get() != nullptr && isActiveAndEnabled();
  if (playing_)
    StartVoice();
  else
    StopVoice();
}

void SoundSource::Stop() {
  playing_ = false;
  playTime_ = 0;
  StopVoice();
}

void SoundSource::OnEnable() {
  if (playOnEnable) Play();
}

// Leaves playTime_ where it was, unlike Stop().
void SoundSource::OnDisable() {
  playing_ = false;
  StopVoice();
}

void SoundSource::OnFrame() {
  if (!playing_) return;
  SoundClip* c = clip.get();
  if (!c) {
    Stop();
    return;
  }
  if (voice_ != 0 && OutputVolume() != voiceVolume_) {
    voiceVolume_ = OutputVolume();
    if (AudioOutput* out = AudioOutput::Current()) out->SetVolume(voice_, voiceVolume_);
  }
  playTime_ += time().deltaTime;
  const float length = c->length();
  if (playTime_ < length) return;
  // The length test also keeps a zero length from fmod, which would give NaN. With length 2, a
  // looping time of 4.5 becomes 0.5.
  if (!loop || length <= 0) return Stop();
  // fmod, not repeated subtraction: a clip shorter than half a float step of the play time
  // would never bring it below the length.
  playTime_ = std::fmod(playTime_, length);
  // Looping was switched on while a single play was sounding: the voice ended with the clip.
  if (voice_ != 0 && !voiceLoops_) StartVoice();
}

SoundSource* SoundSource::PlayClipAtPoint(SoundClip* clip, Vector3 position, float volume) {
  if (!clip) return nullptr;
  SceneObject* o = SceneObject::Create("One shot sound");
  o->transform()->SetPosition(position);
  auto* s = o->AddComponent<SoundSource>();
  s->clip = Ref<SoundClip>(clip);
  s->volume = volume;
  s->Play();
  App::Current().Destroy(o, std::max(clip->length(), 0.f));
  return s;
}

}  // namespace engine
