/*
 * Checks which scene object receives a pointer's enter, exit, down, up and click events, and in
 * what order. Each test lays out overlapping or nested images on a canvas, sends input, runs a
 * frame and compares a shared list of "name:kind" strings, or click counters, with the expected
 * sequence. The list grows until a test clears it, and hover carries over from one tap to the
 * next, so an expectation can begin with an exit from the object tapped before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestScene.h"
#include "engine/App.h"
#include "engine/TestApp.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;

namespace {

// Writes every pointer event it receives as "name:kind".
struct Recorder : Behaviour,
                  PointerClickHandler,
                  PointerDownHandler,
                  PointerUpHandler,
                  PointerEnterHandler,
                  PointerExitHandler {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void Add(const char* kind) { log->push_back(sceneObject()->name() + ":" + kind); }
  void OnPointerClick(PointerEvent&) override { Add("click"); }
  void OnPointerDown(PointerEvent&) override { Add("down"); }
  void OnPointerUp(PointerEvent&) override { Add("up"); }
  void OnPointerEnter(PointerEvent&) override { Add("enter"); }
  void OnPointerExit(PointerEvent&) override { Add("exit"); }
};

using Log = std::vector<std::string>;

// Screen 1080 x 1920: the canvas centre is (540, 960).
struct UiScene {
  // Declared first because members are initialised in this order: the app has to exist before the
  // canvas initialiser below creates scene objects.
  TestApp app;
  Log log;
  SceneObject* canvas = uitest::MakeCanvas();
  SceneObject* Img(SceneObject* parent, const char* name, Vector2 centre, Vector2 size = {200, 200}) {
    return uitest::MakeImage(parent, name, centre, size)->sceneObject();
  }
  void Tap(Vector2 at) {
    // The frame after the tap gives the handlers their turn, so the log is complete when this
    // returns.
    Input::Get()->Tap(at);
    app.Step();
  }
  void MoveTo(Vector2 at) {
    Input::Get()->PointerMove(at);
    app.Step();
  }
};

}  // namespace

TEST(PointerRouting, TheFrontMostGraphicGetsThePress) {
  UiScene s;
  SceneObject* back = s.Img(s.canvas, "Back", {0, 0});
  SceneObject* front = s.Img(s.canvas, "Front", {100, 0});
  back->AddComponent<Recorder>(&s.log);
  front->AddComponent<Recorder>(&s.log);
  // Back spans x 440 to 640 and Front 540 to 740, so 590 lies in both and the later sibling wins;
  // 460 lies in Back alone.
  s.Tap({590, 960});  // inside both
  s.Tap({460, 960});  // inside Back only
  EXPECT_EQ(s.log, (Log{"Front:enter", "Front:down", "Front:up", "Front:click", "Front:exit", "Back:enter",
                        "Back:down", "Back:up", "Back:click"}));

  // A canvas of a higher sorting order is in front, whatever the order of the scene.
  s.log.clear();
  SceneObject* popup = uitest::MakeCanvas("Popup", 5);
  s.Img(popup, "Popup", {0, 0}, {50, 50})->AddComponent<Recorder>(&s.log);
  s.canvas->SetAsLastSibling();
  // Popup covers x 515 to 565. The pointer was still over Back after the last tap, which is why
  // Back's exit comes first.
  s.Tap({540, 960});
  EXPECT_EQ(s.log, (Log{"Back:exit", "Popup:enter", "Popup:down", "Popup:up", "Popup:click"}));
}

TEST(PointerRouting, EventsGoToTheNearestObjectThatHandlesThem) {
  UiScene s;
  SceneObject* panel = s.Img(s.canvas, "Panel", {0, 0}, {400, 400});
  panel->AddComponent<Recorder>(&s.log);
  s.Img(panel, "Icon", {0, 0}, {50, 50});  // no handler of its own
  // The tap hits Icon, the child in front, and the events climb to Panel, its nearest ancestor
  // with handlers.
  s.Tap({540, 960});
  EXPECT_EQ(s.log, (Log{"Panel:enter", "Panel:down", "Panel:up", "Panel:click"}));
}

TEST(PointerRouting, ClickOnlyWhenReleasedOverThePressedObject) {
  UiScene s;
  s.Img(s.canvas, "A", {-300, 0})->AddComponent<Recorder>(&s.log);
  s.Img(s.canvas, "B", {300, 0})->AddComponent<Recorder>(&s.log);
  // Press and release are both sent before the single frame. A spans x 140 to 340 and B 740 to
  // 940, so the release is over B: the hover moves there first, A as the pressed object still gets
  // its up, and neither gets a click.
  Input::Get()->PointerDown({240, 960});
  Input::Get()->PointerUp({840, 960});
  s.app.Step();
  EXPECT_EQ(s.log, (Log{"A:enter", "A:down", "A:exit", "B:enter", "A:up"}));
}

TEST(PointerRouting, CanvasGroupsLetPointersThroughOrBlockInteraction) {
  UiScene s;
  SceneObject* back = s.Img(s.canvas, "Back", {0, 0});
  SceneObject* front = s.Img(s.canvas, "Front", {0, 0});
  int backClicks = 0, frontClicks = 0;
  back->AddComponent<Button>()->onClick.AddListener([&] { ++backClicks; });
  front->AddComponent<Button>()->onClick.AddListener([&] { ++frontClicks; });

  auto* group = front->AddComponent<CanvasGroup>();
  group->blocksPointers = false;
  s.Tap({540, 960});
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(frontClicks, 0);

  // Still hit, but a group that is not interactable keeps its buttons from reacting.
  group->blocksPointers = true;
  group->interactable = false;
  // Back's count must stay at 1 here: Front takes the hit and swallows it instead of letting it
  // fall through.
  s.Tap({540, 960});
  EXPECT_EQ(backClicks, 1);
  EXPECT_EQ(frontClicks, 0);

  group->interactable = true;
  s.Tap({540, 960});
  EXPECT_EQ(frontClicks, 1);

  // A group that ignores its parents is not switched off by them.
  s.canvas->AddComponent<CanvasGroup>()->interactable = false;
  group->ignoreParentGroups = true;
  // The canvas group now switches off what is below it, yet Front's own group cuts that link, so
  // its count rises to 2.
  s.Tap({540, 960});
  EXPECT_EQ(frontClicks, 2);
}

TEST(PointerRouting, EnterAndExitComeInPairsAlongTheHierarchy) {
  UiScene s;
  s.canvas->AddComponent<Recorder>(&s.log);
  SceneObject* a = s.Img(s.canvas, "A", {-300, 0});
  SceneObject* b = s.Img(s.canvas, "B", {300, 0});
  a->AddComponent<Recorder>(&s.log);
  b->AddComponent<Recorder>(&s.log);
  // Enter runs from the hit object up to the canvas. Going from A to B leaves the canvas out of
  // both lists, since it is an ancestor of each.
  s.MoveTo({240, 960});
  s.MoveTo({250, 960});  // still on A: nothing new
  s.MoveTo({840, 960});
  s.MoveTo({540, 100});  // off every graphic
  EXPECT_EQ(s.log, (Log{"A:enter", "Canvas:enter", "A:exit", "B:enter", "B:exit", "Canvas:exit"}));

  // A touch leaves what it was over when the finger lifts.
  s.log.clear();
  // Pointer 3 keeps its own hover, so the canvas is entered again for it while the earlier pointer
  // rests at (540, 100).
  Input::Get()->PointerDown({240, 960}, PointerButton::Left, 3);
  Input::Get()->PointerUp({240, 960}, PointerButton::Left, 3);
  s.app.Step();
  EXPECT_EQ(s.log, (Log{"A:enter", "Canvas:enter", "A:down", "A:up", "A:click", "A:exit", "Canvas:exit"}));

  // An object that appears under a pointer standing still is entered on the next frame.
  s.log.clear();
  // The centre is at screen y 960 - 860 = 100, right under the resting pointer.
  s.Img(s.canvas, "Late", {0, -860})->AddComponent<Recorder>(&s.log);
  s.app.Step();
  EXPECT_EQ(s.log, (Log{"Late:enter", "Canvas:enter"}));
}

TEST(PointerRouting, CanvasWithoutHitTesterAndHiddenObjectsGetNothing) {
  UiScene s;
  auto* quiet = SceneObject::Create("Quiet");
  quiet->AddComponent<Canvas>()->sortingOrder = 10;
  s.Img(quiet, "Covered", {0, 0})->AddComponent<Recorder>(&s.log);
  SceneObject* off = s.Img(s.canvas, "Off", {0, 0});
  off->AddComponent<Recorder>(&s.log);
  s.Img(s.canvas, "Hidden", {0, 0})->SetActive(false);
  SceneObject* under = s.Img(s.canvas, "Under", {0, 0});
  under->AddComponent<Recorder>(&s.log);
  under->GetComponent<Image>()->raycastTarget = false;
  // Four objects compete with Off at this point: Covered on a canvas in front but without a hit
  // tester, Hidden which is inactive, and Under which is no raycast target. Each would win if its
  // exclusion failed.
  s.Tap({540, 960});
  EXPECT_EQ(s.log, (Log{"Off:enter", "Off:down", "Off:up", "Off:click"}));
}
