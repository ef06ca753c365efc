// Sound clips read their headers (and refuse lying ones); sound sources keep their timing with
// or without an audio output, and drive the output they have.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Files.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/Time.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Texture.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/SoundSource.h"
#include "support/MediaFixtures.h"

using namespace engine;

namespace {

using testsupport::SilentWav;
constexpr auto Le = testsupport::LittleEndian;

// Reads a sound from the fixtures folder of the source tree, so the result does not depend on the
// working directory.
std::string Fixture(const std::string& name) {
  return ReadFileText(std::string(BRIX_SOURCE_DIR) + "/content/fixtures/Sounds/" + name);
}

// Gives the message of the AssetError that building the clip throws, or an empty string if it is
// accepted. No expected text can be found in an empty string, so an accepted file fails the test.
// Other exception types pass through.
std::string ErrorOf(const std::string& bytes, const std::string& format) {
  try {
    SoundClip clip(bytes, format);
  } catch (const AssetError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(SoundClip, ReadsTheLengthOfWavAndOggFromTheirHeaders) {
  // The lengths are sample frames over the rate: 1764 / 22050 is 0.08 s. The count given to
  // SilentWav is per channel, so 4000 stereo frames at 8000 Hz last 0.5 s. A file without samples
  // is valid and has length 0.
  struct Case {
    std::string name, bytes, format;
    double seconds;
    int frequency, channels;
  } cases[] = {
      {"fixture WAV", Fixture("click.wav"), "wav", 1764.0 / 22050, 22050, 1},
      {"fixture Ogg Vorbis", Fixture("click.ogg"), "ogg", 5512.0 / 22050, 22050, 1},
      {"stereo 16-bit", SilentWav(8000, 2, 16, 4000), "wav", 0.5, 8000, 2},
      {"no samples", SilentWav(8000, 1, 8, 0), "wav", 0, 8000, 1},
  };
  for (const auto& c : cases) {
    SoundClip clip(c.bytes, c.format);
    EXPECT_NEAR(clip.length(), c.seconds, 1e-6) << c.name;
    EXPECT_EQ(clip.frequency(), c.frequency) << c.name;
    EXPECT_EQ(clip.channels(), c.channels) << c.name;
  }
}

TEST(SoundClip, RefusesHeadersThatClaimMoreThanTheFileHolds) {
  const std::string ogg = Fixture("click.ogg");
  const size_t lastPage = ogg.rfind("OggS");
  std::string longOgg = ogg;
  // The last Ogg page carries the stream's final position, eight little-endian bytes starting 6
  // bytes into the page. Only that number changes, to 158760000 samples, so the file claims 7200 s
  // without growing.
  longOgg.replace(lastPage + 6, 8, Le(uint64_t{22050} * 7200, 8));  // two hours of samples
  // The error is a part of the message that must appear. In the first case the next chunk would
  // start at 12 + 8 + 4294967288, which is 2^32 + 12 and becomes 12 again in 32 bits.
  struct Case {
    std::string name, bytes, format, error;
  } cases[] = {
      // 20 bytes: a chunk size near 2^32 once wrapped the walk's offset back onto itself.
      {"chunk size near 2^32", "RIFF" + Le(12, 4) + "WAVE" + "junk" + Le(0xFFFFFFF8u, 4), "wav",
       "the WAV chunk 'junk' at offset 12 claims 4294967288 bytes, but the file has 0 after it"},
      {"data longer than the file", SilentWav(8000, 1, 8, 10, 11), "wav", "the WAV chunk 'data'"},
      {"no data chunk", "RIFF" + Le(4, 4) + "WAVE", "wav", "the WAV file has no data chunk"},
      {"zero byte rate", SilentWav(0, 1, 8, 10), "wav", "no sample rate"},
      {"not RIFF", "OggS but not a WAV", "wav", "not a WAV file"},
      {"Ogg cut short", ogg.substr(0, ogg.size() - 10), "ogg", "claims"},
      {"Ogg of two hours", longOgg, "ogg", "more than 3600 s"},
      {"Ogg without Vorbis", "OggS" + std::string(23, '\0'), "ogg", "neither Vorbis nor Opus"},
      {"unknown format", "ID3", "mp3", "unknown format 'mp3'"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ErrorOf(c.bytes, c.format).find(c.error), std::string::npos) << c.name;

  // The error names the asset as well.
  try {
    DecodeAsset(AssetKind::SoundClip, "Sfx/bad", "RIFF" + Le(12, 4) + "WAVE" + "junk" + Le(0xFFFFFFF8u, 4),
                "", "sfx");
    // Without this, a decode that throws nothing would skip the handler and let the test pass.
    ADD_FAILURE() << "a lying header was accepted";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find("'Sfx/bad'"), std::string::npos) << e.what();
  }
}

namespace {

// An audio output that notes what sources ask of it.
struct RecordingOutput : AudioOutput {
  // Not owned: the vector must outlive the output, which is why the test uninstalls the output
  // before its vector goes.
  std::vector<std::string>* calls;
  explicit RecordingOutput(std::vector<std::string>* c) : calls(c) {}
  int voices = 0;
  int Play(const SoundClip&, bool loop, float volume) override {
    // Four characters of the six-decimal text are enough, so 0.5 is noted as "0.50".
    calls->push_back("play " + std::string(loop ? "loop " : "once ") + std::to_string(volume).substr(0, 4));
    // Voices are numbered from 1 in the order they start, which lets the expected calls name them.
    return ++voices;
  }
  void SetVolume(int voice, float volume) override {
    calls->push_back("volume " + std::to_string(voice) + " " + std::to_string(volume).substr(0, 4));
  }
  void Stop(int voice) override { calls->push_back("stop " + std::to_string(voice)); }
  // The output never reports a voice as ended, so a source that stops has done so by its own
  // timing.
  bool IsPlaying(int) const override { return true; }
};

struct SoundSourceTest : ::testing::Test {
  // Every step is 0.02 s, so the 0.1 s clip spans five steps.
  TestApp app{0.02f};
  std::shared_ptr<SoundClip> tenth = std::make_shared<SoundClip>(SilentWav(8000, 1, 8, 800), "wav");  // 0.1 s
};

}  // namespace

TEST_F(SoundSourceTest, ASingleClipStopsAfterItsLengthALoopKeepsPlaying) {
  for (bool loop : {false, true}) {
    SceneObject* o = SceneObject::Create("Speaker");
    auto* s = o->AddComponent<SoundSource>();
    s->clip = Ref<SoundClip>(tenth);
    s->loop = loop;
    s->Play();
    app.Step(4);  // 0.08 s
    EXPECT_TRUE(s->isPlaying()) << loop;
    app.Step(2);  // 0.12 s
    EXPECT_EQ(s->isPlaying(), loop) << loop;
    if (loop) {
      // A loop carries the excess over: 0.12 s played less the 0.1 s length leaves 0.02 s.
      EXPECT_NEAR(s->playTime(), 0.02f, 1e-4f);
    }
    app.Step(100);
    EXPECT_EQ(s->isPlaying(), loop) << loop;
  }
}

TEST_F(SoundSourceTest, ALoopShorterThanHalfAFloatStepOfItsPlayTimeStillWraps) {
  // One sample at 8 kHz is 0.000125 s; half a float step of 5000 s is about 0.00024 s, so
  // taking the length off again and again never brought the play time down.
  auto blip = std::make_shared<SoundClip>(SilentWav(8000, 1, 8, 1), "wav");
  SceneObject* o = SceneObject::Create("Blip");
  auto* s = o->AddComponent<SoundSource>();
  s->clip = Ref<SoundClip>(blip);
  s->loop = true;
  s->Play();
  // Raised first so that the limit on a frame's time does not cut the 5000 s step short.
  time().maximumDeltaTime = 10000;
  app.SetDeltaTime(5000);
  app.Step();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GE(s->playTime(), 0.f);
  EXPECT_LT(s->playTime(), blip->length());
}

TEST_F(SoundSourceTest, PlayClipAtPointEndsByItself) {
  SoundSource* s = SoundSource::PlayClipAtPoint(tenth.get(), {1, 2, 3}, 0.5f);
  ASSERT_TRUE(s);
  // A Ref turns false once its object is destroyed, which a raw pointer could not show. The object
  // is still there after 0.08 s and gone by 0.14 s.
  Ref<SceneObject> holder(s->sceneObject());
  EXPECT_EQ(holder->transform()->position(), (Vector3{1, 2, 3}));
  EXPECT_TRUE(s->isPlaying());
  app.Step(4);
  EXPECT_TRUE(holder);
  app.Step(3);
  EXPECT_FALSE(holder) << "the one-shot object outlived its clip";
  EXPECT_FALSE(SoundSource::PlayClipAtPoint(nullptr, {}, 1));
}

TEST_F(SoundSourceTest, SourcesDriveTheInstalledOutput) {
  std::vector<std::string> calls;
  AudioOutput::Install(std::make_unique<RecordingOutput>(&calls));
  SceneObject* o = SceneObject::Create("Speaker");
  auto* s = o->AddComponent<SoundSource>();
  s->clip = Ref<SoundClip>(tenth);
  s->volume = 0.5f;
  s->Play();
  s->mute = true;
  app.Step();
  s->mute = false;
  s->volume = 2;  // limited to 1
  app.Step();
  s->Stop();
  s->loop = true;
  s->Play();
  o->SetActive(false);
  SoundSource::PlayClipAtPoint(tenth.get(), {}, 0.25f);
  app.Step(6);
  // Muting sends volume 0 and leaves the voice running. Deactivating the object stops voice 2. The
  // six steps last 0.12 s, enough to end the one-shot on voice 3, and unchanged volumes are not
  // sent again.
  EXPECT_EQ(calls, (std::vector<std::string>{"play once 0.50", "volume 1 0.00", "volume 1 1.00", "stop 1",
                                             "play loop 1.00", "stop 2", "play once 0.25", "stop 3"}));
  AudioOutput::Install(nullptr);
}
