/*
 * Checks that the filter sets a grid's cell width from the rect's width, padding, spacing and
 * column count, one time only. The object is set up while inactive; after activation the first
 * frame starts a wait and the second applies the width, and later resizing or reactivation changes
 * nothing.
 */
#include <gtest/gtest.h>

#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/UiObject.h"
#include "ui/GridLayoutGroupSizeFilter.h"

using brix::EnGridLayoutGroupFilterType;
using brix::GridLayoutGroupSizeFilter;

TEST(GridLayoutGroupSizeFilter, FitsTheColumnsOnceOneFrameAfterTheFirstActivation) {
  engine::TestApp app;
  using T = EnGridLayoutGroupFilterType;
  struct Case {
    T type;
    int count;
    float cellWidth;  // expected
    int countAfter;
  } cases[] = {
      {T::DynamicWidth, 3, 186, 3},  // (600 - 20 - trunc(10 x 2)) / 3, the remainder 2 dropped
      {T::DynamicWidth, 0, 580, 1},  // below 1 counts as 1 and is written back
      {T::None, 3, 100, 3},
      {T::dynamicHeight, 3, 100, 3},
  };
  for (const auto& c : cases) {
    auto* o = engine::SceneObject::Create("Grid");
    o->SetActive(false);
    engine::LayoutRect* rect = engine::EnsureLayoutRect(o);
    // The fraction does not reach the cell: with one column, 600.6 - 20 gives 580.
    rect->SetSizeDelta({600.6f, 300});
    auto* grid = o->AddComponent<engine::GridLayout>();
    grid->spacing = {10, 7};
    auto* filter = o->AddComponent<GridLayoutGroupSizeFilter>();
    filter->filterType = c.type;
    filter->count = c.count;
    filter->padding = 20;

    // Frames that pass while the object is inactive do not count toward the wait.
    app.Step(2);
    EXPECT_EQ(grid->cellSize.x, 100) << "inactive: not yet";
    o->SetActive(true);
    app.Step();
    EXPECT_EQ(grid->cellSize.x, 100) << "its first frame only starts the wait";
    app.Step();
    EXPECT_EQ(grid->cellSize, (engine::Vector2{c.cellWidth, 100})) << static_cast<int>(c.type) << c.count;
    EXPECT_EQ(filter->count, c.countAfter);

    rect->SetSizeDelta({300, 300});  // not followed
    // Switching off and on again must not start a second fit to the new width of 300.
    o->SetActive(false);
    o->SetActive(true);
    app.Step(3);
    EXPECT_EQ(grid->cellSize.x, c.cellWidth);
  }
}
