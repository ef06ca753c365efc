/*
 * On creation this behaviour settles on one engine sound source of its object and keeps it in a
 * Ref. The instance methods look that Ref up on each call, so a source destroyed in the meantime
 * is met by a null check instead of a dangling pointer.
 */
#include "ui/BrixAudioSource.h"

#include "engine/SceneObject.h"

namespace brix {

void BrixAudioSource::OnCreate() {
  // A copy of an object (or a template written from one) already carries the source the original
  // added; taking it instead of adding another keeps copies from gathering sources.
  for (engine::SoundSource* s : sceneObject()->GetComponents<engine::SoundSource>()) {
    // Several of these behaviours can sit on one object, each with its own source. With two
    // sources, the first behaviour created takes the first; the second finds that one claimed and
    // takes the other.
    bool claimed = false;
    for (BrixAudioSource* other : sceneObject()->GetComponents<BrixAudioSource>())
      if (other != this && other->audioSource.get() == s) claimed = true;
    if (!claimed) {
      audioSource = s;
      return;
    }
  }
  audioSource = sceneObject()->AddComponent<engine::SoundSource>();
}

engine::SoundClip* BrixAudioSource::clip() const {
  engine::SoundSource* s = audioSource.get();
  return s ? s->clip.get() : nullptr;
}

void BrixAudioSource::SetClip(engine::SoundClip* c) {
  if (engine::SoundSource* s = audioSource.get()) s->clip = engine::Ref<engine::SoundClip>(c);
}

bool BrixAudioSource::loop() const {
  engine::SoundSource* s = audioSource.get();
  return s && s->loop;
}

void BrixAudioSource::SetLoop(bool on) {
  if (engine::SoundSource* s = audioSource.get()) s->loop = on;
}

float BrixAudioSource::volume() const {
  engine::SoundSource* s = audioSource.get();
  return s ? s->volume : 0.f;
}

void BrixAudioSource::SetVolume(float v) {
  if (engine::SoundSource* s = audioSource.get()) s->volume = v;
}

bool BrixAudioSource::mute() const {
  engine::SoundSource* s = audioSource.get();
  return s && s->mute;
}

void BrixAudioSource::SetMute(bool on) {
  if (engine::SoundSource* s = audioSource.get()) s->mute = on;
}

void BrixAudioSource::Play() {
  if (engine::SoundSource* s = audioSource.get()) s->Play();
}

void BrixAudioSource::Stop() {
  if (engine::SoundSource* s = audioSource.get()) s->Stop();
}

// Static, so it works without a component and leaves audioSource untouched.
void BrixAudioSource::PlayClipAtPoint(engine::SoundClip* clip, engine::Vector3 pos, float volume) {
  engine::SoundSource::PlayClipAtPoint(clip, pos, volume);
}

}  // namespace brix
