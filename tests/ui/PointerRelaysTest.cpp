/*
 * Drives pointer-facing UI components with simulated input and checks what their callbacks,
 * rectangles and log lines show. Each test builds a screen with one target image, puts a component
 * on it or points one at it, then feeds pointer input at screen positions and steps the app before
 * checking the outcome. Positions are absolute pixels, so the target covers x 440 to 640 and y 860
 * to 1060. The press test extends the same screen with a button and a stretched child rectangle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/TestApp.h"
#include "engine/UiTestScene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "support/LogLines.h"
#include "ui/CSFunctionIconCtrl.h"
#include "ui/CommonButton.h"
#include "ui/DragClickObj.h"
#include "ui/UIPointHandler.h"

using engine::Input;
using engine::PointerEvent;
using engine::SceneObject;
using engine::Vector2;

namespace {

// Screen 1080 x 1920 with a 200 x 200 image at its centre, (540, 960).
struct Screen {
  // Declared first because members are built in order: the app has to exist before the canvas and
  // the target are created.
  engine::TestApp app;
  SceneObject* canvas = uitest::MakeCanvas();
  SceneObject* target = uitest::MakeImage(canvas, "Target", {0, 0}, {200, 200})->sceneObject();
};

}  // namespace

TEST(UIPointHandler, RelaysEachPointerEventToItsCallback) {
  Screen s;
  auto* relay = s.target->AddComponent<brix::UIPointHandler>();
  std::vector<std::string> got;
  // Each recorder keeps its kind by value and shares the one list, so the list also proves the
  // order of events across callbacks.
  auto record = [&](const char* kind) {
    return [&got, kind](PointerEvent& e) {
      got.push_back(std::string(kind) + "@" + std::to_string(static_cast<int>(e.position.x)));
    };
  };
  relay->onClick = record("click");
  relay->onDown = record("down");
  relay->onUp = record("up");
  relay->onEnter = record("enter");
  relay->onExit = record("exit");
  relay->onMove = record("move");

  Input* in = Input::Get();
  in->PointerMove({500, 960});
  s.app.Step();
  in->PointerMove({510, 960});
  s.app.Step();
  in->PointerDown({510, 960});
  in->PointerUp({510, 960});
  s.app.Step();
  in->PointerMove({900, 960});
  s.app.Step();
  // The first move over the image raises both enter and move. The move to x 900 lies beyond the
  // right edge at 640, so it raises exit and no further move.
  EXPECT_EQ(got, (std::vector<std::string>{"enter@500", "move@500", "move@510", "down@510", "up@510",
                                           "click@510", "exit@900"}));

  // The six entry points, called by a script with its own record, do the same.
  got.clear();
  PointerEvent e;
  e.position = {7, 7};
  relay->OnPointerClick(e);
  relay->OnPointerDown(e);
  relay->OnPointerUp(e);
  relay->OnPointerEnter(e);
  relay->OnPointerExit(e);
  relay->OnPointerMove(e);
  EXPECT_EQ(got, (std::vector<std::string>{"click@7", "down@7", "up@7", "enter@7", "exit@7", "move@7"}));

  // Without callbacks every event is ignored.
  auto* bare = uitest::MakeImage(s.canvas, "Bare", {0, 400}, {200, 200})
                   ->sceneObject()
                   ->AddComponent<brix::UIPointHandler>();
  // The second image is centred 400 above the middle, at (540, 1360), so this tap hits it and not
  // the target. The count stays at the six direct calls.
  in->Tap({540, 1360});
  s.app.Step();
  bare->OnPointerMove(e);
  EXPECT_EQ(got.size(), 6u);
}

TEST(DragClickObj, ReportsTheClickOnScreenAndInsideItsRectangle) {
  Screen s;
  auto* obj = s.target->AddComponent<brix::DragClickObj>();
  s.app.Step();
  std::vector<float> got;
  obj->onClickPos = [&](float sx, float sy, float lx, float ly) { got = {sx, sy, lx, ly}; };
  testsupport::LogLines log;
  Input::Get()->Tap({600, 1000});
  s.app.Step();
  // The local pair is measured from the rectangle's centre: 600 - 540 = 60 and 1000 - 960 = 40.
  // The lower left corner used further down gives (-100, -100).
  EXPECT_EQ(got, (std::vector<float>{600, 1000, 60, 40}));
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "点击:(600, 1000), (60, 40)"));

  obj->onClickPos = nullptr;  // not set: only the log line
  log.Clear();
  PointerEvent e;
  e.position = {440, 860};
  obj->OnPointerClick(e);
  EXPECT_TRUE(log.Has(engine::LogLevel::Info, "点击:(440, 860), (-100, -100)"));
}

namespace {
// A button whose "Clicker" child stretches over it with offsets (5, 6) and (-7, -8).
struct PressScene : Screen {
  // The base part is built before these members, so the target is already there for the
  // initialisers.
  engine::Button* button = target->AddComponent<engine::Button>();
  engine::LayoutRect* clicker = uitest::MakeRect(target, "Clicker", {0, 0}, {0, 0});
  brix::CommonButton* common = nullptr;
  int clicks = 0;
  PressScene() {
    clicker->SetAnchorMin({0, 0});
    clicker->SetAnchorMax({1, 1});
    clicker->SetOffsetMin({5, 6});
    clicker->SetOffsetMax({-7, -8});
    common = target->AddComponent<brix::CommonButton>();
    common->btn = button;
    common->clickerTrans = clicker;
    common->onClick.AddListener([this] { ++clicks; });
  }
  void Expect(Vector2 min, Vector2 max, const char* when) {
    EXPECT_EQ(clicker->offsetMin(), min) << when;
    EXPECT_EQ(clicker->offsetMax(), max) << when;
  }
};
}  // namespace

TEST(CommonButton, PressSnapsToTheAnchorsAndReleaseRestoresTheFirstFrameOffsets) {
  PressScene s;
  s.app.Step();  // its first frame keeps these offsets
  // Changed after the first frame on purpose: the release has to bring back (5, 6) and (-7, -8),
  // not the offsets in force just before the press.
  s.clicker->SetOffsetMin({1, 1});
  s.clicker->SetOffsetMax({-1, -1});

  Input* in = Input::Get();
  in->PointerDown({540, 960});
  s.app.Step();
  s.Expect({0, 0}, {0, 0}, "pressed");
  in->PointerUp({540, 960});
  s.app.Step();
  s.Expect({5, 6}, {-7, -8}, "released");
  EXPECT_EQ(s.clicks, 1) << "the button's click raises the CommonButton's own";

  in->PointerDown({540, 960});
  // Several frames pass with the pointer down, to show that the snap holds until a release and
  // that a press alone adds no click.
  s.app.Step(5);
  s.Expect({0, 0}, {0, 0}, "held without a release");
  EXPECT_EQ(s.clicks, 1);
}

TEST(CSFunctionIconCtrl, TheSupportButtonOpensTheSupportAddress) {
  Screen s;
  auto* button = s.target->AddComponent<engine::Button>();
  auto* ctrl = SceneObject::Create("Icons", s.canvas)->AddComponent<brix::CSFunctionIconCtrl>();
  // The controller sits on an object of its own, so this field is its link to the button; it is
  // set before the first frame runs.
  ctrl->R_Support_Button = button;
  s.app.Step();
  Input::Get()->Tap({540, 960});
  s.app.Step();
  EXPECT_EQ(engine::device().openedUrls, std::vector<std::string>{""}) << "the product's setting, empty here";
}
