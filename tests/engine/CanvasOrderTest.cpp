#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/App.h"
#include "engine/ScriptBehaviour.h"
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

// After frames in which nothing changed (the pass has nothing to do then), a change made during a
// frame's updates, as a script makes it, is laid out by the end of that same frame.
TEST(CanvasOrder, AChangeAfterIdleFramesIsLaidOutInItsOwnFrame) {
  struct Case {
    const char* what;
    std::function<void(SceneObject* canvas, LayoutRect* loose)> change;
    Vector2 sizeDelta;   // the canvas rectangle's after the frame
    Vector3 looseLocal;  // the loose rectangle's local position after the frame
  };
  // The loose rectangle is pinned at its parent's lower-left corner; under no parent rectangle
  // that corner is its own origin.
  const Case cases[] = {
      {"nothing", [](SceneObject*, LayoutRect*) {}, {1080, 1920}, {0, 0, 0}},
      {"re-parented under the canvas",
       [](SceneObject* c, LayoutRect* r) { r->sceneObject()->SetParent(c); },
       {1080, 1920},
       {-540, -960, 0}},
      {"screen resized",
       [](SceneObject*, LayoutRect*) { device().screenWidth = 540; },
       {540, 1920},
       {0, 0, 0}},
      {"scaler's factor written as a field",
       [](SceneObject* c, LayoutRect*) { c->GetComponent<CanvasScaler>()->scaleFactor = 2; },
       {540, 960},
       {0, 0, 0}},
      {"scaler enabled",
       [](SceneObject* c, LayoutRect*) {
         auto* s = c->GetComponent<CanvasScaler>();
         s->SetEnabled(false);
         s->scaleFactor = 4;
         s->SetEnabled(true);
       },
       {270, 480},
       {0, 0, 0}},
      {"re-parented, then the screen resized",
       [](SceneObject* c, LayoutRect* r) {
         r->sceneObject()->SetParent(c);
         device().screenHeight = 960;
       },
       {1080, 960},
       {-540, -480, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestApp app;
    SceneObject* canvas = uitest::MakeCanvas("Screen");
    canvas->AddComponent<CanvasScaler>();
    SceneObject* holder = SceneObject::Create("Holder");
    LayoutRect* loose = uitest::MakeRect(holder, "Loose", {0, 0}, {10, 10});
    loose->SetAnchorMin({0, 0});
    loose->SetAnchorMax({0, 0});
    loose->sceneObject()->SetParent(nullptr);
    bool due = false;
    auto* script = SceneObject::Create("Script")->AddComponent<ScriptBehaviour>();
    script->onFrame = [&] {
      if (due) k.change(canvas, loose);
      due = false;
    };
    for (int i = 0; i < 3; ++i) app.Step();
    due = true;
    app.Step();
    EXPECT_EQ(LayoutRectOf(canvas->GetComponent<Canvas>())->sizeDelta(), k.sizeDelta);
    EXPECT_EQ(loose->localPosition(), k.looseLocal);
  }
}
