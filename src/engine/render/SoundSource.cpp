/*
 * Keeps a sound's playing state and position by adding frame time to a clock. Play needs a clip
 * and an enabled source; otherwise the source stays silent and the request is not kept for later.
 */
#include "engine/render/SoundSource.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/assets/SoundClip.h"

namespace engine {

void SoundSource::Play() {
  playTime_ = 0;
  playing_ = clip.get() != nullptr && isActiveAndEnabled();
}

void SoundSource::Stop() {
  playing_ = false;
  playTime_ = 0;
}

void SoundSource::OnEnable() {
  if (playOnEnable) Play();
}

void SoundSource::OnFrame() {
  if (!playing_) return;
  SoundClip* c = clip.get();
  if (!c) {
    playing_ = false;
    return;
  }
  playTime_ += time().deltaTime;
  float length = c->length();
  if (length <= 0) return;  // unknown length: plays until stopped
  // Subtracting whole lengths keeps the remainder: at 5.5 s into a 2 s clip, the position becomes
  // 1.5 s.
  if (loop) {
    while (playTime_ >= length) playTime_ -= length;
  } else if (playTime_ >= length) {
    Stop();
  }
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
