#include "ui/BrixAudioSource.h"

#include "engine/SceneObject.h"

namespace brix {

void BrixAudioSource::OnCreate() {
  // Always a source of its own: one the object already has (a template's looping music, say)
  // belongs to someone else, and taking it would hand that music to the script's clip.
  // A copy of the object makes its own again, so this one is left out of copies and templates.
  audioSource = sceneObject()->AddComponent<engine::SoundSource>();
  audioSource->madeAtRunTime = true;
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
