/*
 * Drives scroll views, sliders, toggles, buttons and a text field with simulated pointer and
 * keyboard input, and checks the resulting positions, values and callbacks. Controls are placed at
 * known spots around the screen centre (540, 960), so each expected number follows from the
 * pointer's coordinates. Input is sent first and takes effect when the app steps, so checks come
 * after a frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiTestScene.h"
#include "engine/App.h"
#include "engine/TestApp.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInputField.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

using namespace engine;

namespace {

// A 400 x 400 viewport at the screen centre (540, 960) holding a 400 x 1000 content rectangle
// hung from its top edge, scrolling vertically.
struct ScrollScene {
  TestApp app;
  SceneObject* canvas = uitest::MakeCanvas();
  ScrollView* view = nullptr;
  LayoutRect* content = nullptr;

  explicit ScrollScene(ScrollMovement movement) {
    Image* viewport = uitest::MakeImage(canvas, "View", {0, 0}, {400, 400});
    view = viewport->sceneObject()->AddComponent<ScrollView>();
    // The width 0 is relative to the anchors: stretched from the left to the right edge below, the
    // content becomes as wide as the viewport. With anchors and pivot at the top, position 0 means
    // the top edges meet, and a positive y scrolls down the content.
    content = uitest::MakeRect(viewport->sceneObject(), "Content", {0, 0}, {0, 1000});
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    view->content = Ref<LayoutRect>(content);
    view->horizontal = false;
    view->movementType = movement;
    // Keeps the content from gliding on after a release, so the positions can be checked exactly.
    view->inertia = false;
  }
  // Presses at the centre, moves past the drag threshold, then by `dy` more, and releases.
  void Drag(float dy, bool release = true) {
    Input* in = Input::Get();
    in->PointerDown({540, 960});
    app.Step();
    in->PointerMove({540, 980});  // the drag begins here
    app.Step();
    // The drag is measured from the point where it began, so the content moves by dy and not by dy
    // + 20. The 5 units sideways show whether the horizontal axis is really ignored.
    in->PointerMove({545, 980 + dy});
    app.Step();
    // Without the release the pointer stays down, and the caller goes on with the held drag.
    if (release) {
      in->PointerUp({545, 980 + dy});
      app.Step();
    }
  }
};

}  // namespace

TEST(ScrollView, DraggingMovesTheContentAlongTheAllowedAxis) {
  ScrollScene s(ScrollMovement::Clamped);
  s.Drag(150);
  EXPECT_NEAR(s.content->anchoredPosition().y, 150, 1e-3f);
  EXPECT_EQ(s.content->anchoredPosition().x, 0);  // horizontal scrolling is off
  // 1 is the top and 0 the bottom: 150 of 600 units of travel leaves 0.75.
  EXPECT_NEAR(s.view->normalizedPosition().y, 1 - 150.f / 600.f, 1e-4f);

  // Clamped: never past the bottom edge (1000 - 400 = 600 units of travel).
  s.Drag(900);
  // 150 + 900 would be 1050.
  EXPECT_NEAR(s.content->anchoredPosition().y, 600, 1e-3f);
}

TEST(ScrollView, ElasticContentResistsAndSpringsBack) {
  ScrollScene s(ScrollMovement::Elastic);
  s.Drag(-100, false);  // pulls the top edge down into the view
  // Each unit past the edge moves less: 400 * (1 - 1 / (100 * 0.55 / 400 + 1)).
  float pulled = 400 * (1 - 1 / (100 * 0.55f / 400 + 1));
  // The formula gives about 48.4 units for a pull of 100. It is checked while the pointer is held,
  // since the release starts the spring.
  EXPECT_NEAR(s.content->anchoredPosition().y, -pulled, 1e-2f);
  // Released where the drag stopped, so the release adds no movement of its own.
  Input::Get()->PointerUp({545, 880});
  s.app.StepSeconds(1);
  EXPECT_NEAR(s.content->anchoredPosition().y, 0, 0.5f);
}

TEST(ScrollView, SwitchingOffEndsADrag) {
  ScrollScene s(ScrollMovement::Clamped);
  s.Drag(50, false);
  EXPECT_TRUE(s.view->dragging());
  s.view->SetEnabled(false);
  // Switching on again must not resume the drag although the pointer is still down; the move that
  // follows leaves the content at 50.
  s.view->SetEnabled(true);
  EXPECT_FALSE(s.view->dragging());
  Input::Get()->PointerMove({545, 1200});
  s.app.Step();
  EXPECT_NEAR(s.content->anchoredPosition().y, 50, 1e-3f);
}

TEST(Slider, ValueStaysInsideTheRange) {
  TestApp app;
  auto* o = SceneObject::Create("Slider");
  auto* slider = o->AddComponent<Slider>();
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  slider->SetMaxValue(100);
  struct Row {
    float in;
    bool whole;
    float out;
  } rows[] = {{50, false, 50}, {150, false, 100}, {-5, false, 0}, {42.6f, true, 43}, {42.4f, true, 42}};
  for (const Row& r : rows) {
    // Set before the value, so rounding applies to it. The slider is at 0 when whole numbers come
    // on, so that change raises no event and the list holds just one entry for each row.
    slider->SetWholeNumbers(r.whole);
    slider->SetValue(r.in);
    EXPECT_EQ(slider->value(), r.out) << r.in;
  }
  EXPECT_EQ(seen, (std::vector<float>{50, 100, 0, 43, 42}));
  // Setting the same value again raises nothing; a narrower range pulls the value in.
  slider->SetValue(42);
  slider->SetMaxValue(30);
  EXPECT_EQ(slider->value(), 30);
  EXPECT_EQ(seen.back(), 30);
  EXPECT_EQ(slider->normalizedValue(), 1);
}

TEST(Slider, PressAndDragFollowThePointerAlongTheTrack) {
  TestApp app;
  SceneObject* canvas = uitest::MakeCanvas();
  Image* track = uitest::MakeImage(canvas, "Track", {0, 0}, {400, 40});  // x 340 to 740
  auto* slider = track->sceneObject()->AddComponent<Slider>();
  LayoutRect* area = uitest::MakeRect(track->sceneObject(), "FillArea", {0, 0}, {0, 0});
  // Anchored to all corners with no extra size, the area covers the whole track, so each unit of
  // value is worth 4 units of fill width.
  area->SetAnchorMin({0, 0});
  area->SetAnchorMax({1, 1});
  LayoutRect* fill = uitest::MakeRect(area->sceneObject(), "Fill", {0, 0}, {0, 0});
  slider->fillRect = Ref<LayoutRect>(fill);
  slider->SetMaxValue(100);
  Input::Get()->PointerDown({440, 960});
  app.Step();
  // (440 - 340) / 400 is a quarter of the track: value 25 and a fill 100 wide.
  EXPECT_NEAR(slider->value(), 25, 1e-3f);
  EXPECT_NEAR(fill->size().x, 100, 1e-3f);
  // The track ends at x 740; a pressed slider keeps following the pointer outside it and stops at
  // its maximum.
  Input::Get()->PointerMove({900, 965});  // past the end
  app.Step();
  EXPECT_EQ(slider->value(), 100);
}

TEST(Toggle, GroupKeepsOneOn) {
  TestApp app;
  SceneObject* canvas = uitest::MakeCanvas();
  auto* group = canvas->AddComponent<ToggleGroup>();
  std::vector<Toggle*> t;
  for (int i = 0; i < 3; ++i) {
    auto* tg = uitest::MakeImage(canvas, "T", {-300.f + 300.f * static_cast<float>(i), 0}, {100, 100})
                   ->sceneObject()
                   ->AddComponent<Toggle>();
    // Switched off before joining, so the one found on after the first frame was chosen by the
    // group. The three centres are at screen x 240, 540 and 840.
    tg->SetIsOnWithoutNotify(false);
    tg->SetGroup(group);
    t.push_back(tg);
  }
  app.Step();  // the group turns its first toggle on
  EXPECT_TRUE(t[0]->isOn());
  Input::Get()->Tap({840, 960});
  app.Step();
  EXPECT_FALSE(t[0]->isOn());
  EXPECT_TRUE(t[2]->isOn());
  Input::Get()->Tap({840, 960});  // the last one on cannot be switched off
  app.Step();
  EXPECT_TRUE(t[2]->isOn());
}

TEST(TextInputField, FocusTypingAndLimit) {
  TestApp app;
  SceneObject* canvas = uitest::MakeCanvas();
  Image* box = uitest::MakeImage(canvas, "Box", {0, 0}, {300, 60});
  auto* field = box->sceneObject()->AddComponent<TextInputField>();
  auto* label = uitest::MakeRect(box->sceneObject(), "Text", {0, 0}, {300, 60})
                    ->sceneObject()
                    ->AddComponent<TextLabel>();
  label->raycastTarget = false;
  field->textComponent = Ref<TextLabel>(label);
  field->characterLimit = 4;
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
  // Nothing has the focus yet, so this text must not turn up in the field.
  Input::Get()->TypeText("ignored");
  Input::Get()->Tap({540, 960});
  // Sent in the same frame as the tap, so it arrives only if input is handled in order. The limit
  // counts code points, not bytes: the accented letter takes two bytes but counts as one, the "o"
  // is refused, and the backspace removes the second "l".
  Input::Get()->TypeText("h\xC3\xA9llo\b");  // five code points, cut to four, then one deleted
  app.Step();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(field->text(), "h\xC3\xA9l");
  EXPECT_EQ(label->text, "h\xC3\xA9l");
  Input::Get()->Tap({540, 100});  // a press elsewhere ends the edit
  app.Step();
  EXPECT_FALSE(field->isFocused());
  // One entry shows that the edit ended once, with the final text.
  EXPECT_EQ(ended, (std::vector<std::string>{"h\xC3\xA9l"}));
}

TEST(ScrollView, AButtonInsideClicksOnATapButNotAfterADrag) {
  ScrollScene s(ScrollMovement::Clamped);
  // The content's centre starts at screen y 660 (its top is at 1160), so 300 above it is the
  // screen centre, where the pointer presses.
  Image* item = uitest::MakeImage(s.content->sceneObject(), "Item", {0, 300}, {300, 100});
  int clicks = 0;
  item->sceneObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Input* in = Input::Get();
  in->PointerDown({540, 960});  // the item spans y 910 to 1010 on screen
  in->PointerMove({545, 964});  // under the drag threshold
  in->PointerUp({545, 964});
  s.app.Step();
  EXPECT_EQ(clicks, 1);
  // The item moves up with the content to y 950 to 1050, so the release at 1020 is still over it.
  // The click is missing because of the drag, not because the pointer left the button.
  s.Drag(40);
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(s.content->anchoredPosition().y, 40, 1e-3f);
}
