// Object templates hold the small views and effects with their settings, and write them back.
#include <gtest/gtest.h>

#include "engine/ComponentRegistry.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "ui/DestroySceneObject.h"
#include "ui/IconAnimator.h"
#include "ui/LoaderRotation.h"
#include "ui/ShatterImage.h"
#include "ui/WidgetComponents.h"
#include "ui/ZelHFillBar.h"

using namespace engine;
using namespace brix;

// Runs a template through parsing and building, checks the settings on the live components, then
// writes the object out and sends that text round again.
TEST(WidgetComponents, TemplatesHoldTheSettingsAndWriteThemBack) {
  TestApp app;
  // Registers the component types under the names the template uses, before it is parsed and
  // built.
  RegisterWidgetComponents();
  // A reference names an object by its path below the component's own object. The children come
  // after the components in the text, yet both references must end at the built children.
  const char* json = R"({"name": "Screen", "rect": {}, "components": [
      {"type": "ZelHFillBar", "mBackground": {"ref": "Back", "component": "LayoutRect"},
       "mFill": {"ref": "Back/Fill", "component": "LayoutRect"}},
      {"type": "LoaderRotation", "rotateSpeed": -180},
      {"type": "DestroySceneObject", "delay": 2.5},
      {"type": "IconAnimator", "playWhenEnabled": false, "popDuration": 0.6, "shakeAxisDefault": "Both",
       "shakeVibrato": 8, "popEaseIn": [[0, 0, 0, 2], [1, 1, 2, 0]]},
      {"type": "ShatterImage", "rows": 3, "cols": 4, "burstDistance01": [0.1, 0.3], "randomSeed": 9,
       "hideSourceOnShatter": false, "moveEase": [[0, 0, 0, 1], [1, 1, 1, 0]]},
      {"type": "GrayscaleController"}, {"type": "SimpleDynamicMatch", "refAspect": 2},
      {"type": "BrixCameraController"}, {"type": "DestroyParentSceneObject"},
      {"type": "DisableCameraOnMobile"}, {"type": "BrixAudioSource"}],
    "children": [{"name": "Back", "rect": {}, "children": [{"name": "Fill", "rect": {}}]}]})";
  auto parsed = ComponentRegistry::Parse(json, "Screen");
  // The resolver answers each asset request with an empty handle, so the test needs no asset
  // files.
  SceneObject* o =
      ComponentRegistry::Build(*parsed, [](const std::string&, AssetKind) { return Ref<Asset>(); });
  ASSERT_TRUE(o);
  auto* bar = o->GetComponent<ZelHFillBar>();
  EXPECT_EQ(bar->mFill.get(), o->Find("Back/Fill")->transform());
  EXPECT_EQ(o->GetComponent<LoaderRotation>()->rotateSpeed, -180);
  EXPECT_EQ(o->GetComponent<DestroySceneObject>()->delay, 2.5f);
  auto* anim = o->GetComponent<IconAnimator>();
  EXPECT_FALSE(anim->playWhenEnabled);
  EXPECT_EQ(anim->shakeAxisDefault, IconAnimator::ShakeAxis::Both);
  EXPECT_EQ(anim->shakeVibrato, 8);
  // The keys go from (0, 0) to (1, 1) with a slope of 2 at both ends. In the cubic the two slope
  // terms cancel halfway, +0.25 and -0.25, leaving 0.5.
  EXPECT_NEAR(anim->popEaseIn.Evaluate(0.5f), 0.5f, 1e-6);
  ASSERT_EQ(anim->popEaseIn.keys().size(), 2u);
  EXPECT_EQ(anim->popEaseIn.keys()[0].outSlope, 2);
  auto* fx = o->GetComponent<ShatterImage>();
  EXPECT_EQ(fx->rows, 3);
  EXPECT_EQ(fx->cols, 4);
  EXPECT_EQ(fx->burstDistance01, (Vector2{0.1f, 0.3f}));
  EXPECT_EQ(fx->randomSeed, 9);
  EXPECT_FALSE(fx->hideSourceOnShatter);
  EXPECT_EQ(fx->moveEase.keys()[1].inSlope, 1);

  // Writing is the inverse of reading.
  const std::string written = ComponentRegistry::Write(*o);
  auto again = ComponentRegistry::Parse(written, "again");
  SceneObject* copy =
      ComponentRegistry::Build(*again, [](const std::string&, AssetKind) { return Ref<Asset>(); });
  // Comparing the two texts covers the components not checked one by one above, and shows that
  // writing is stable from one pass to the next.
  EXPECT_EQ(ComponentRegistry::Write(*copy), written);
}
