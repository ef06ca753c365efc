// The SDL audio output on SDL's dummy driver, which needs no device: clips decode to their
// length, voices loop until stopped, and sources reach it when it is installed.
#ifdef BRIX_HAVE_SDL_RENDERER
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Files.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/SoundSource.h"
#include "engine/audio/sdl/SdlAudio.h"

using namespace engine;

namespace {
std::shared_ptr<SoundClip> Fixture(const std::string& file, const std::string& format) {
  return std::make_shared<SoundClip>(
      ReadFileText(std::string(BRIX_SOURCE_DIR) + "/content/fixtures/Sounds/" + file), format);
}
}  // namespace

TEST(SdlAudio, DecodesWavAndOggToTheirLengthAndLoopsUntilStopped) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestApp app;
  auto owned = std::make_unique<SdlAudio>();
  SdlAudio* audio = owned.get();
  AudioOutput::Install(std::move(owned));
  auto wav = Fixture("click.wav", "wav"), ogg = Fixture("click.ogg", "ogg");
  for (const SoundClip* c : {wav.get(), ogg.get()})
    EXPECT_NEAR(audio->DecodedSeconds(*c), c->length(), 0.002) << c->format();

  SceneObject* o = SceneObject::Create("Speaker");
  auto* s = o->AddComponent<SoundSource>();
  s->clip = Ref<SoundClip>(ogg);
  s->loop = true;
  s->Play();
  const int voice = 1;  // the output's first
  EXPECT_TRUE(audio->IsPlaying(voice));
  app.Step(60);  // a second: many times the clip's length
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(audio->IsPlaying(voice));
  s->Stop();
  EXPECT_FALSE(audio->IsPlaying(voice));
  AudioOutput::Install(nullptr);
}
#endif
