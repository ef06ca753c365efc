#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/App.h"
#include "engine/TestApp.h"
#include "engine/ui/CanvasScaler.h"

using namespace engine;

namespace {

std::vector<std::string> Roots() {
  std::vector<std::string> names;
  for (Canvas* c : Canvas::RootsInDrawOrder()) names.push_back(c->sceneObject()->name());
  return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(CanvasOrder, RootsComeBySortingOrderThenAsTheScenesListThemPersistentFirst) {
  TestApp app;
  SceneObject* a = uitest::MakeCanvas("A", 5);
  uitest::MakeCanvas("B", 0);
  SceneObject* c = uitest::MakeCanvas("C", 5);
  SceneObject* p = uitest::MakeCanvas("P", 5);
  p->MarkSurvivesSceneLoad();
  SceneObject* nested = SceneObject::Create("Nested", a);
  nested->AddComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(Roots(), (Names{"B", "P", "A", "C"}));

  // The order follows the hierarchy as it is now, not as it was when the canvases came.
  c->SetSiblingIndex(0);
  EXPECT_EQ(Roots(), (Names{"B", "P", "C", "A"}));
  c->GetComponent<Canvas>()->sortingOrder = 7;
  EXPECT_EQ(Roots(), (Names{"B", "P", "A", "C"}));

  // A canvas under another live one is drawn with it; once that one is off it is a root itself.
  a->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Roots(), (Names{"Nested", "B", "P", "C"}));
  a->GetComponent<Canvas>()->SetEnabled(true);
  p->SetActive(false);
  app.DestroyImmediate(c);
  EXPECT_EQ(Roots(), (Names{"B", "A"}));

  // Moved under a live canvas, a canvas stops being a root without being disabled.
  SceneObject* b = app.activeScene().roots()[1].get();
  ASSERT_EQ(b->name(), "B");
  b->SetParent(a);
  EXPECT_EQ(Roots(), (Names{"A"}));
}

TEST(CanvasOrder, ScalerFollowsTheScreenEveryFrameAndTheCanvasRectWithIt) {
  TestApp app;
  SceneObject* o = uitest::MakeCanvas("Screen");
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {540, 960};
  app.Step();
  auto* rect = LayoutRectOf(o->GetComponent<Canvas>());
  ASSERT_NE(rect, nullptr);
  EXPECT_FLOAT_EQ(o->GetComponent<Canvas>()->scaleFactor(), 2.f);
  EXPECT_EQ(rect->sizeDelta(), (Vector2{540, 960}));

  // A field set directly, with no call to tell the scaler, counts from the next frame on.
  scaler->referenceResolution = {1080, 1920};
  app.Step();
  EXPECT_FLOAT_EQ(o->GetComponent<Canvas>()->scaleFactor(), 1.f);
  EXPECT_EQ(rect->sizeDelta(), (Vector2{1080, 1920}));

  device().screenWidth = 2160;
  device().screenHeight = 3840;
  app.Step();
  EXPECT_FLOAT_EQ(o->GetComponent<Canvas>()->scaleFactor(), 2.f);
  EXPECT_EQ(rect->sizeDelta(), (Vector2{1080, 1920}));
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{1080, 1920}));
}
