// What scripts see of the effects and small views: their kind ids, settings, methods, enums
// and callbacks, each called once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptTestUtil.h"
#include "engine/SceneObject.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/audio/SoundSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiObject.h"
#include "support/MediaFixtures.h"
#include "ui/BrixAudioSource.h"
#include "ui/GrayscaleController.h"
#include "ui/IconAnimator.h"
#include "ui/ShatterImage.h"

namespace {

using EffectExportsTest = scripttest::EmptyMainHostTest;

}  // namespace

// The components are made here and their raw pointers kept, so what the script does through kind
// ids is checked afterwards from C++ on the same instances. The icon animator is the exception:
// the script adds it itself.
TEST_F(EffectExportsTest, ScriptsDriveTheEffectsByKindIdWithTheirCallbacksCalledOnce) {
  engine::SceneObject* o = engine::SceneObject::Create("Picture");
  engine::EnsureLayoutRect(o)->SetSizeDelta({200, 100});
  auto sprite = std::make_shared<engine::Sprite>(testsupport::HeaderOnlyTexture(200, 100));
  o->AddComponent<engine::Image>()->sprite = engine::Ref<engine::Sprite>(sprite);
  auto* fx = o->AddComponent<brix::ShatterImage>();
  auto* gray = o->AddComponent<brix::GrayscaleController>();
  auto* audio = o->AddComponent<brix::BrixAudioSource>();
  auto clip = std::make_shared<engine::SoundClip>(testsupport::SilentWav(8000, 1, 8, 800), "wav");
  ASSERT_TRUE(Lua(R"lua(
    function Probe(o, clip)
      assert(ComponentType.BrixAudioSource == 26 and ComponentType.GrayscaleController == 36)
      assert(ComponentType.ShatterImage == 37 and ComponentType.IconAnimator == 38)
      local fx = LuaInterface.GetComponent(o, ComponentType.ShatterImage)
      assert(fx.rows == 6 and fx.triggerKey == 98 and fx.hideSourceOnShatter)
      assert(math.abs(fx.moveEase:Evaluate(0.5) - 0.875) < 1e-4)
      fx.rows, fx.cols, fx.randomSeed = 2, 3, 4
      shattered = 0
      fx:LuaPlayShatter(function() shattered = shattered + 1 end)
      assert(fx.playing)

      local icon = LuaInterface.AddComponent(o, ComponentType.IconAnimator)
      assert(icon.state == IconAnimator.State.Popping and icon.playWhenEnabled)
      popped, shaken = 0, 0
      icon:LuaPlayPop(function() popped = popped + 1 end)
      icon.shakeDuration = 0.1
      icon:LuaDoInvalidShake(function() shaken = shaken + 1 end)
      icon:PlayInvalidShake(0, nil, nil, nil, IconAnimator.ShakeAxis.Vertical)
      assert(icon.shaking)

      LuaInterface.GetComponent(o, 36):SetGrayscale(true)

      local audio = LuaInterface.GetComponent(o, ComponentType.BrixAudioSource)
      audio.clip, audio.loop, audio.volume = clip, true, 0.5
      assert(audio.volume == 0.5 and audio.loop and not audio.mute and audio.clip == clip)
      audio:Play()
      BrixAudioSource.PlayClipAtPoint(clip, Engine.Vector3.new(1, 2, 3), 1)
    end
  )lua"));
  // The clip crosses as a raw pointer, so the shared pointer above has to stay in scope for as
  // long as the script's component may use it.
  host->lua()->Call("Probe", o, clip.get());
  // The script set 2 rows and 3 columns before playing, so 2 * 3 = 6 pieces, and they exist as
  // soon as the call returns, before any frame has run.
  EXPECT_EQ(fx->pieces.size(), 6u);
  EXPECT_EQ(gray->materialInstance->GetFloat("_GrayIntensity"), 1.f);
  EXPECT_TRUE(audio->audioSource->isPlaying());
  // One second has to outlast the shatter, the pop and the shake, whose duration the script set to
  // 0.1 seconds.
  app.StepSeconds(1);
  // The three counters are globals of the script, which is why this separate chunk can read them.
  // A count of 2 would mean a callback ran again; the failure text joins the counts, so 101 would
  // say the pop's callback did not run.
  EXPECT_TRUE(Lua("assert(shattered == 1 and popped == 1 and shaken == 1, shattered .. popped .. shaken)"));
  EXPECT_TRUE(fx->pieces.empty());
  EXPECT_TRUE(audio->audioSource->isPlaying()) << "a looping source stopped";
}

// The pieces of a play that ends or is replaced are hidden together with their sprites: none is
// left on screen for the rest of the frame as an image without a sprite (a white rectangle).
TEST_F(EffectExportsTest, ShatterPiecesNeverShowWithoutTheirSprites) {
  engine::SceneObject* o = engine::SceneObject::Create("Picture");
  engine::EnsureLayoutRect(o)->SetSizeDelta({200, 100});
  auto sprite = std::make_shared<engine::Sprite>(testsupport::HeaderOnlyTexture(200, 100));
  o->AddComponent<engine::Image>()->sprite = engine::Ref<engine::Sprite>(sprite);
  auto* fx = o->AddComponent<brix::ShatterImage>();
  // Counts the children of the object that would draw as blank images: active in the hierarchy,
  // with an Image, but with no sprite. A hidden piece may lack its sprite without being counted.
  auto bare = [&] {
    int n = 0;
    for (size_t i = 0; i < o->childCount(); ++i) {
      engine::SceneObject* piece = o->GetChild(i);
      auto* im = piece->GetComponent<engine::Image>();
      if (piece->activeInHierarchy() && im && !im->sprite) ++n;
    }
    return n;
  };
  ASSERT_TRUE(Lua(R"lua(
    function Shatter(o, how)
      local fx = LuaInterface.GetComponent(o, ComponentType.ShatterImage)
      fx.rows, fx.cols, fx.fadeStart, fx.duration = 2, 2, 1, 0.5
      if how == "restart" then fx:RestartAndShatter()
      elseif how == "disable" then fx.enabled = false
      else fx:LuaPlayShatter() end
    end
  )lua"));
  host->lua()->Call("Shatter", o, std::string("play"));
  app.Step();
  // 2 rows by 2 columns give 4 pieces. An ASSERT, because with no pieces the counts of bare ones
  // below would be 0 without proving anything.
  ASSERT_EQ(fx->pieces.size(), 4u);
  host->lua()->Call("Shatter", o, std::string("restart"));
  // Counted before the next step, so the pieces of the replaced play must already be hidden when
  // the call returns.
  EXPECT_EQ(bare(), 0) << "a restart";
  app.Step();
  host->lua()->Call("Shatter", o, std::string("disable"));
  EXPECT_EQ(bare(), 0) << "disabled mid-play";
  fx->SetEnabled(true);
  // The end of a play whose pieces never fade, seen where the frame draws.
  int drawnBare = 0;
  // Adds up the bare pieces in the render phase of every frame stepped below, so a single bad
  // frame fails the test even if later ones are fine. The hook holds references to locals and is
  // removed before they go out of scope.
  const int hook = app.AddPhaseHook(engine::FramePhase::Render, [&] { drawnBare += bare(); });
  host->lua()->Call("Shatter", o, std::string("play"));
  // A play of 0.5 seconds takes about 15 frames of 1/30 second; the cap of 60 frames, 2 seconds,
  // keeps a play that does not end from hanging the test.
  for (int frame = 0; frame < 60 && fx->playing; ++frame) app.StepSeconds(1.f / 30);
  app.RemovePhaseHook(hook);
  EXPECT_FALSE(fx->playing);
  EXPECT_EQ(drawnBare, 0) << "the last frame of a play";
}

// A script's sound component drives a source of its own, whatever the object already carries and
// in whichever order the components came.
TEST_F(EffectExportsTest, AScriptsAudioSourceLeavesTheObjectsOwnSourceAlone) {
  engine::SceneObject* o = engine::SceneObject::Create("Screen");
  auto* music = o->AddComponent<engine::SoundSource>();
  auto tune = std::make_shared<engine::SoundClip>(testsupport::SilentWav(8000, 1, 8, 800), "wav");
  auto click = std::make_shared<engine::SoundClip>(testsupport::SilentWav(8000, 1, 8, 80), "wav");
  music->clip = engine::Ref<engine::SoundClip>(tune.get());
  music->loop = true;
  music->Play();
  // Each setting differs from what the music uses, and the sound is also stopped: on a shared
  // source the music would end up with the click's clip, not looping, at half volume and silent.
  ASSERT_TRUE(Lua(R"lua(
    function Click(o, clip)
      local a = LuaInterface.AddComponent(o, ComponentType.BrixAudioSource)
      a.clip, a.loop, a.volume = clip, false, 0.5
      a:Play()
      a:Stop()
      return a
    end
  )lua"));
  host->lua()->Call("Click", o, click.get());
  auto* a = o->GetComponent<brix::BrixAudioSource>();
  ASSERT_TRUE(a && a->audioSource);
  EXPECT_NE(a->audioSource.get(), music);
  EXPECT_EQ(o->GetComponents<engine::SoundSource>().size(), 2u);
  EXPECT_EQ(music->clip.get(), tune.get());
  EXPECT_TRUE(music->loop && music->isPlaying()) << "the object's own music was taken over";
  EXPECT_EQ(music->volume, 1.f);
}
