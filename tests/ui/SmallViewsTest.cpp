// The small view behaviours: fill bar, width-or-height match, game camera size, removal of an
// object or its parent, switching off, the spinner, the grey-scale switch and the sound surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/Time.h"
#include "engine/assets/Material.h"
#include "engine/assets/SoundClip.h"
#include "engine/audio/SoundSource.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiObject.h"
#include "support/MediaFixtures.h"
#include "ui/BrixAudioSource.h"
#include "ui/BrixCameraController.h"
#include "ui/DestroyParentSceneObject.h"
#include "ui/DestroySceneObject.h"
#include "ui/DisableCameraOnMobile.h"
#include "ui/GrayscaleController.h"
#include "ui/LoaderRotation.h"
#include "ui/SimpleDynamicMatch.h"
#include "ui/ZelHFillBar.h"

using namespace engine;
using namespace brix;

namespace {
LayoutRect* SizedRect(const char* name, Vector2 size) {
  LayoutRect* r = EnsureLayoutRect(SceneObject::Create(name));
  r->SetSizeDelta(size);
  return r;
}
}  // namespace

TEST(ZelHFillBar, FillWidthIsTheTruncatedBackgroundTimesTheValueUnlimited) {
  TestApp app;
  // The second case shows that the background is truncated before the product: 301 x 1.5 = 451.5
  // gives 451, while 301.7 x 1.5 = 452.55 would give 452. The third shows truncation toward zero:
  // -150.5 becomes -150, not -151.
  struct Case {
    float background, value, fill;
  } cases[] = {{301.7f, 0.5f, 150}, {301.7f, 1.5f, 451}, {301.7f, -0.5f, -150}, {99.9f, 1, 99}};
  for (const auto& c : cases) {
    auto* bar = SceneObject::Create("Bar")->AddComponent<ZelHFillBar>();
    bar->mBackground = SizedRect("Back", {c.background, 20});
    // The starting width of 7 must be replaced, while the height of 18, unlike the background's
    // 20, must survive.
    bar->mFill = SizedRect("Fill", {7, 18});
    bar->SetValue(c.value);
    EXPECT_EQ(bar->mFill->sizeDelta(), (Vector2{c.fill, 18})) << c.background << " x " << c.value;
  }
}

TEST(SimpleDynamicMatch, TallScreensFollowTheWidthOthersTheHeight) {
  TestApp app;
  // A match of 0 follows the width and 1 the height. Width over height is about 0.4615 for 1080 x
  // 2340 and 0.5625 for 1080 x 1920. The last case is the reference resolution itself, about
  // 0.4622, which still counts as tall.
  struct Case {
    int w, h;
    float match;
  } cases[] = {{1080, 2340, 0}, {1080, 1920, 1}, {1284, 2778, 0}};
  for (const auto& c : cases) {
    // The screen size is set before the components are added, because the results are expected
    // straight away, without a frame being stepped.
    device().screenWidth = c.w;
    device().screenHeight = c.h;
    SceneObject* o = SceneObject::Create("Canvas");
    o->AddComponent<Canvas>();
    auto* scaler = o->AddComponent<CanvasScaler>();
    auto* match = o->AddComponent<SimpleDynamicMatch>();
    EXPECT_EQ(match->scaler.get(), scaler);
    EXPECT_EQ(scaler->uiScaleMode, CanvasScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, (Vector2{1284, 2778}));
    EXPECT_EQ(scaler->screenMatchMode, ScreenMatchMode::MatchWidthOrHeight);
    EXPECT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << " x " << c.h;
  }
  // Without a scaler there is nothing to set.
  EXPECT_FALSE(SceneObject::Create("Plain")->AddComponent<SimpleDynamicMatch>()->scaler);
}

TEST(BrixCameraController, SizesTheCameraToTheScreenAndSwitchesIt) {
  TestApp app;
  device().screenWidth = 1080;
  device().screenHeight = 1920;
  SceneObject* o = SceneObject::Create("Main Camera");
  auto* cam = o->AddComponent<Camera>();
  o->AddComponent<BrixCameraController>();
  EXPECT_EQ(BrixCameraController::gameCamera.get(), cam);
  // The 1920 pixels of height become 19.2 units, and the orthographic size is half of that, 9.6.
  // The 1080 pixels of width become 10.8.
  EXPECT_FLOAT_EQ(BrixCameraController::cameraHeightSize, 19.2f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 9.6f);
  EXPECT_FLOAT_EQ(BrixCameraController::cameraWidthSize, 10.8f);
  // The switches are static and take no camera; they act on the one the controller registered when
  // it was added.
  BrixCameraController::DisableCamera();
  EXPECT_FALSE(cam->enabled());
  BrixCameraController::EnableCamera();
  EXPECT_TRUE(cam->enabled());
}

TEST(DestroySceneObject, RemovesItsObjectAtOnceOrAfterTheDelay) {
  TestApp app(0.1f);
  // Frames last 0.1 s. A delay of 0.5 leaves the object alive after four frames, at 0.4 s; two
  // more reach 0.6 s, so rounding in the sum of the steps cannot decide the result. Zero and
  // negative delays remove it within the first frame.
  struct Case {
    float delay;
    int framesAlive;  // frames after which the object still exists
  } cases[] = {{0, 0}, {-1, 0}, {0.5f, 4}};
  for (const auto& c : cases) {
    // The Ref turns false when its object is destroyed, so the test can ask about the object
    // afterwards; a raw pointer would be left dangling.
    Ref<SceneObject> o(SceneObject::Create("Doomed"));
    o->AddComponent<DestroySceneObject>()->delay = c.delay;
    app.Step(c.framesAlive);
    EXPECT_TRUE(o) << c.delay;
    app.Step(c.framesAlive == 0 ? 1 : 2);
    EXPECT_FALSE(o) << c.delay;
  }
}

TEST(DestroyParentSceneObject, RemovesTheParentAndDisableSwitchesItselfOff) {
  TestApp app;
  Ref<SceneObject> parent(SceneObject::Create("Parent"));
  SceneObject::Create("Child", parent.get())->AddComponent<DestroyParentSceneObject>();
  // A raw pointer is enough here, as this object is switched off rather than destroyed and is
  // still read after the step.
  SceneObject* off = SceneObject::Create("Camera");
  off->AddComponent<DisableCameraOnMobile>();
  // A root has no parent to remove.
  Ref<SceneObject> root(SceneObject::Create("Root"));
  root->AddComponent<DestroyParentSceneObject>();
  app.Step();
  EXPECT_FALSE(parent);
  EXPECT_TRUE(root);
  EXPECT_FALSE(off->activeSelf());
}

TEST(LoaderRotation, SpinsAboutZInGameTime) {
  TestApp app(0.1f);
  SceneObject* o = SceneObject::Create("Spinner");
  // The starting tilt is there to show that the spin leaves the x angle as it was.
  o->transform()->SetLocalRotation(Quaternion::Euler(10, 0, 0));
  o->AddComponent<LoaderRotation>()->rotateSpeed = 90;
  app.Step(5);
  EXPECT_NEAR(o->transform()->localRotation().EulerAngles().z, 45, 1e-3);
  time().timeScale = 0.5f;
  // The first five frames turn 90 x 0.5 s = 45 degrees. At half time scale the next five cover
  // 0.25 s of game time, adding 22.5 to make 67.5.
  app.Step(5);
  EXPECT_NEAR(o->transform()->localRotation().EulerAngles().z, 67.5, 1e-3);
  EXPECT_NEAR(o->transform()->localRotation().EulerAngles().x, 10, 1e-3);
}

TEST(GrayscaleController, ChangesOnlyItsOwnCopyOfTheMaterial) {
  TestApp app;
  auto shared = std::make_shared<Material>("UI/Gray");
  // An unrelated property, set to check further down that the copy takes over the values of the
  // original.
  shared->SetFloat("_Other", 3);
  SceneObject* a = SceneObject::Create("A");
  auto* image = a->AddComponent<Image>();
  // The material must be in place before the controller is added, because the copy is made at that
  // moment and then replaces it on the image.
  image->material = Ref<Material>(shared);
  auto* gray = a->AddComponent<GrayscaleController>();
  ASSERT_TRUE(gray->materialInstance);
  EXPECT_NE(gray->materialInstance.get(), shared.get());
  EXPECT_EQ(image->material.get(), gray->materialInstance.get());
  EXPECT_EQ(gray->materialInstance->shader(), "UI/Gray");
  EXPECT_EQ(gray->materialInstance->GetFloat("_Other"), 3);
  // Goes back to true at the end, so that switching on is also tested after a switch off.
  for (bool on : {true, false, true}) {
    gray->SetGrayscale(on);
    EXPECT_EQ(gray->materialInstance->GetFloat("_GrayIntensity"), on ? 1.f : 0.f);
  }
  // The property was never set on the shared material, so finding it there would mean that a write
  // had reached the original.
  EXPECT_FALSE(shared->HasProperty("_GrayIntensity"));

  // An image without a material gets a copy of the default one; no image, no copy.
  auto* plain = SceneObject::Create("B");
  plain->AddComponent<Image>();
  EXPECT_TRUE(plain->AddComponent<GrayscaleController>()->materialInstance);
  auto* none = SceneObject::Create("C")->AddComponent<GrayscaleController>();
  EXPECT_FALSE(none->materialInstance);
  EXPECT_FALSE(none->image);
  // Nothing is expected of this call except that it returns when there is no material to change.
  none->SetGrayscale(true);
}

TEST(BrixAudioSource, ForwardsToItsOwnSoundSource) {
  TestApp app(0.05f);
  // 0.1 s of 8-bit mono silence at 8 kHz.
  std::string wav =
      std::string(
          "RIFF\x44\x03\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x40\x1f\0\0\x40\x1f\0\0\1\0\x08\0data\x20\x03\0\0",
          44) +
      std::string(800, '\x80');
  auto clip = std::make_shared<SoundClip>(wav, "wav");
  SceneObject* o = SceneObject::Create("Speaker");
  auto* a = o->AddComponent<BrixAudioSource>();
  SoundSource* s = a->audioSource.get();
  ASSERT_TRUE(s);
  // The component brought its own source along: the test added none, yet the object has one and it
  // is the same.
  EXPECT_EQ(o->GetComponent<SoundSource>(), s);
  a->SetClip(clip.get());
  a->SetLoop(true);
  a->SetVolume(0.25f);
  a->SetMute(true);
  EXPECT_EQ(s->clip.get(), clip.get());
  EXPECT_TRUE(s->loop && s->mute);
  // Exact comparison is fine here, since 0.25 has an exact float value.
  EXPECT_EQ(s->volume, 0.25f);
  EXPECT_EQ(a->clip(), clip.get());
  EXPECT_TRUE(a->loop() && a->mute());
  EXPECT_EQ(a->volume(), 0.25f);
  a->Play();
  // Ten frames are 0.5 s, five times the clip's length, so the source is still playing because of
  // the loop.
  app.Step(10);
  EXPECT_TRUE(s->isPlaying());
  a->Stop();
  EXPECT_FALSE(s->isPlaying());

  // The one-shot sound lives on a root object of its own, so the number of roots shows it appear
  // and go. Four frames are 0.2 s, twice the clip's 0.1 s, which leaves time for the removal too.
  const size_t roots = app.activeScene().roots().size();
  BrixAudioSource::PlayClipAtPoint(clip.get(), {0, 0, 0}, 1);
  EXPECT_EQ(app.activeScene().roots().size(), roots + 1);
  app.Step(4);
  EXPECT_EQ(app.activeScene().roots().size(), roots) << "the one-shot sound outlived its clip";
}
