/*
 * Builds UI scene trees under a TestApp and checks the figures their components end up with. The
 * first test goes from JSON through Parse and Build to live components, then through Write and
 * back; the other two make a grid in code, give it child cells and read what ApplyLayout and the
 * size queries compute. A grid's fields and cells have to be in place before ApplyLayout, because
 * the cell positions come from them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/ComponentRegistry.h"
#include "engine/TestApp.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiObject.h"

using namespace engine;

TEST(UiTemplate, ControlsReadFromTemplateJson) {
  TestApp app;
  auto parsed =
      ComponentRegistry::Parse(R"({"name": "Screen", "components": [{"type": "Canvas", "sortingOrder": 3}],
    "children": [
      {"name": "List", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -40], "pivot": [0.5, 1]},
       "components": [{"type": "Image", "color": [1, 0, 0, 0.5], "raycastTarget": false},
                      {"type": "ScrollView", "content": {"ref": "List/Content"}, "horizontal": false,
                       "movementType": "Clamped"}],
       "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1]},
                     "components": [{"type": "GridLayout", "cellSize": [180, 200], "spacing": [20, 10]}]}]},
      {"name": "Bar", "components": [{"type": "Slider", "maxValue": 100, "value": 30, "wholeNumbers": true,
                                       "enabled": false}]}]})",
                               "Screen");
  SceneObject* screen = ComponentRegistry::Build(*parsed, nullptr);
  EXPECT_EQ(screen->GetComponent<Canvas>()->sortingOrder, 3);
  SceneObject* list = screen->Find("List");
  auto* rect = dynamic_cast<LayoutRect*>(list->transform());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->sizeDelta(), (Vector2{-20, -40}));
  EXPECT_EQ(rect->pivot(), (Vector2{0.5f, 1}));
  auto* image = list->GetComponent<Image>();
  EXPECT_EQ(image->color, (Color{1, 0, 0, 0.5f}));
  EXPECT_FALSE(image->raycastTarget);
  auto* view = list->GetComponent<ScrollView>();
  // The JSON names its target by a path from the root, and the Content child comes later in the
  // text than the ScrollView that refers to it, so the reference can be bound only once that child
  // exists.
  EXPECT_EQ(view->content.get(), screen->Find("List/Content")->transform());
  EXPECT_FALSE(view->horizontal);
  EXPECT_EQ(view->movementType, ScrollMovement::Clamped);
  EXPECT_EQ(screen->Find("List/Content")->GetComponent<GridLayout>()->cellSize, (Vector2{180, 200}));
  auto* slider = screen->Find("Bar")->GetComponent<Slider>();
  EXPECT_EQ(slider->value(), 30);
  EXPECT_FALSE(slider->enabled());

  // Written back, the same fields come out.
  std::string json = ComponentRegistry::Write(*screen);
  // Comparing a second built tree rather than the JSON text leaves Write free in key order and
  // number format.
  SceneObject* again = ComponentRegistry::Build(*ComponentRegistry::Parse(json, "again"), nullptr);
  EXPECT_EQ(again->Find("List/Content")->GetComponent<GridLayout>()->spacing, (Vector2{20, 10}));
  EXPECT_EQ(dynamic_cast<LayoutRect*>(again->Find("List")->transform())->sizeDelta(), (Vector2{-20, -40}));
}

TEST(UiLayout, GridFillsRowsFromTheTopLeft) {
  TestApp app;
  auto* o = SceneObject::Create("Grid");
  auto* grid = o->AddComponent<GridLayout>();
  LayoutRectOf(grid)->SetSizeDelta({600, 400});
  grid->cellSize = {180, 100};
  grid->spacing = {20, 10};
  grid->padding.left = 10;
  std::vector<LayoutRect*> cells;
  for (int i = 0; i < 4; ++i) cells.push_back(EnsureLayoutRect(SceneObject::Create("Cell", o)));
  ApplyLayout(o);
  // Three 180-wide columns fit in 590 units; the fourth cell starts the second row.
  const Vector2 expected[] = {{100, -50}, {300, -50}, {500, -50}, {100, -160}};
  // Anchored positions run from the grid's top left corner to a cell's centre. The first x is 10 +
  // 180 / 2 = 100, the next column adds 180 + 20, and the second row's y is -(100 + 10 + 100 / 2)
  // = -160.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i]->anchoredPosition(), expected[i]) << i;
    EXPECT_EQ(cells[i]->size(), (Vector2{180, 100}));
  }
  // The same cell measured from the grid's centre: 100 - 600 / 2 = -200 across and 400 / 2 - 160 =
  // 40 up.
  EXPECT_EQ(cells[3]->localPosition().xy(), (Vector2{-200, 40}));
  EXPECT_EQ(grid->PreferredSize(), (Vector2{10 + 3 * 180 + 2 * 20, 2 * 100 + 10}));
}

// Converting a float beyond the int range to int is undefined in C++, so a column count taken from
// a division has to be bounded first. The three children then decide the size: one row of three,
// or one column of three with INT_MAX rows.
TEST(UiLayout, GridCountsStayInsideIntForHugeFigures) {
  TestApp app;
  struct Case {
    const char* what;
    GridConstraint constraint;
    int constraintCount;
    Vector2 cellSize;
    Vector2 wantPreferred;
  };
  // A cell pitch of 1e-30 fits 1e33 columns in 1000 units; a fixed count of INT_MAX cells a line.
  const Case cases[] = {
      {"tiny cells", GridConstraint::Flexible, 2, {1e-30f, 1e-30f}, {3e-30f, 1e-30f}},
      {"INT_MAX columns", GridConstraint::FixedColumnCount, INT_MAX, {10, 10}, {30, 10}},
      {"INT_MAX rows", GridConstraint::FixedRowCount, INT_MAX, {10, 10}, {10, 30}},
  };
  for (const auto& c : cases) {
    auto* o = SceneObject::Create("Grid");
    auto* grid = o->AddComponent<GridLayout>();
    LayoutRectOf(grid)->SetSizeDelta({1000, 1000});
    grid->constraint = c.constraint;
    grid->constraintCount = c.constraintCount;
    grid->cellSize = c.cellSize;
    for (int i = 0; i < 3; ++i) EnsureLayoutRect(SceneObject::Create("Cell", o));
    ApplyLayout(o);
    // EXPECT_FLOAT_EQ allows a few units in the last place, relative to the value, so it still
    // tells 3e-30 from 1e-30 where a fixed tolerance would not.
    EXPECT_FLOAT_EQ(grid->PreferredSize().x, c.wantPreferred.x) << c.what;
    EXPECT_FLOAT_EQ(grid->PreferredSize().y, c.wantPreferred.y) << c.what;
    // The minimum height is one cell in these cases, even with INT_MAX rows, where the preferred
    // height is 30.
    EXPECT_FLOAT_EQ(grid->MinSize().y, c.cellSize.y) << c.what;
  }
}
