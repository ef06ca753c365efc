/*
 * Checks a scroll list that reuses its cells: each test lays out a scene with InitData, moves or
 * scrolls the content, then compares the shown item indices, cell positions and fill calls with
 * numbers worked out from the viewport, item size and spacing. InitData sizes the content but
 * shows nothing, so a Refresh or a frame has to follow before cells can be checked. Cells that
 * leave the window are parked at x 20000 in a pool and taken from there again. The TestApp made
 * first in each test drives the frames, tweens and input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListScene.h"
#include "engine/TestApp.h"
#include "engine/UiTestScene.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "support/LogLines.h"

using engine::Vector2;
using engine::Vector3;
using uitest::ListScene;
using uitest::Range;

namespace {

// Viewport 600 x 1000, item 180 x 200, spacing 20 across and 10 down: 3 columns, pitch 210.
struct GridList : ListScene {
  // Item indices in the order they were filled; tests clear it to see just the fills of the next
  // step.
  std::vector<int> filled;
  explicit GridList(bool vertical = true)
      : ListScene(vertical ? Vector2{600, 1000} : Vector2{1000, 600}, {180, 200}, vertical) {
    list->xSpacing = 20;
    list->ySpacing = 10;
    // The lambda keeps a pointer to this object, so the scene must stay where it was built.
    list->OnFill = [this](int index, engine::SceneObject*) { filled.push_back(index); };
  }
};

}  // namespace

TEST(DynamicScrollView, VerticalGridShowsTheRowsAroundTheContentPosition) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(25);
  EXPECT_EQ(s.list->col, 3);
  EXPECT_EQ(s.list->maxRowInVerticle, 5);
  // 25 items in 3 columns make 9 rows: 9 x 210 less the last spacing of 10 is 1880, and 1880 -
  // 1000 leaves 880 to scroll.
  EXPECT_FLOAT_EQ(s.list->maxContentY, 880);
  EXPECT_EQ(s.content->size(), (Vector2{600, 1880}));  // 9 rows
  EXPECT_EQ(s.list->GetItemRect(7), (Vector2{180, 200}));
  EXPECT_TRUE(s.Shown().empty()) << "InitData fills nothing itself";

  struct Case {
    // The window is 8 rows high and starts one row above the row at the viewport's top. At y 450
    // the top row is 2 (450 / 210), so it starts at row 1, item 3, and is cut off at the last
    // item, 24. At 880 the top row is 4, which gives item 9.
    float y;
    int first, last;
  } cases[] = {{0, 0, 23}, {450, 3, 24}, {880, 9, 24}, {-120, 0, 23} /* pulled beyond the top */};
  for (const auto& c : cases) {
    s.MoveContent({0, c.y});
    s.list->Refresh();
    EXPECT_EQ(s.Shown(), Range(c.first, c.last)) << "content y " << c.y;
  }
  // Cells sit by column and row; the ones left behind are parked far right, still active.
  s.MoveContent({0, 0});
  s.list->Refresh();
  // Item 4 is row 1, column 1: x 1 x 200, y -1 x 210. Item 23 is row 7, column 2: x 400, y -1470.
  EXPECT_EQ(s.CellRect(4)->anchoredPosition3D(), (Vector3{200, -210, 0}));
  EXPECT_EQ(s.CellRect(23)->anchoredPosition3D(), (Vector3{400, -1470, 0}));
  // Never more cells than the window holds: 3 x (5 + 2 + 1).
  EXPECT_EQ(s.content->sceneObject()->childCount(), 24u) << "cells are made once and reused";
  s.MoveContent({0, 880});
  s.list->Refresh();
  ASSERT_EQ(s.list->pool.size(), 8u);  // 0 to 8 parked, one of them taken again for 24
  for (size_t i = 0; i < s.list->pool.size(); ++i) {
    engine::LayoutRect* parked = s.list->pool[i]->rectTrans.get();
    EXPECT_EQ(parked->anchoredPosition3D(), (Vector3{20000, 0, 0}));
    EXPECT_TRUE(parked->sceneObject()->activeInHierarchy());
  }
}

TEST(DynamicScrollView, AnItemWiderThanTheViewportGivesOneColumn) {
  engine::TestApp app;
  ListScene s({600, 1000}, {700, 100});
  s.list->xSpacing = 20;
  s.list->InitData(3);
  // The item is wider than the 600 available, yet one column is kept, so 3 items make 3 rows of
  // 100.
  EXPECT_EQ(s.list->col, 1);
  EXPECT_EQ(s.content->size().y, 300);
}

TEST(DynamicScrollView, ScrollToCentresARowOutsideTheLastWindow) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(25);
  app.Step();  // the window at y 0 spans content y 0 to 1000

  s.list->ScrollTo(3);  // row 1 (top 210) lies whole inside: nothing moves
  EXPECT_EQ(engine::Tweens::Get()->activeCount(), 0u);

  s.list->ScrollTo(20);  // row 6, top 1260: 1260 - 1000 / 2
  app.Step();
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 760);
  app.Step();  // the next frame draws the new window
  // 760 / 210 falls in row 3, so the window starts at row 2, item 6, and its 8 rows reach past the
  // last item.
  EXPECT_FLOAT_EQ(s.list->currStartRenderY, 760);
  EXPECT_EQ(s.Shown(), Range(6, 24));

  // Centring item 0 would ask for 0 - 500, which becomes 0.
  s.list->ScrollToWithDuration(0, 0.5f);  // the target is limited to the content's range
  app.StepSeconds(0.25);
  // The halfway value is only bounded, so the check does not depend on the easing curve.
  float halfway = s.content->anchoredPosition().y;
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 760);
  app.StepSeconds(0.5);
  EXPECT_FLOAT_EQ(s.content->anchoredPosition().y, 0);

  // A position: y kept inside [0, 880], x as given.
  struct Case {
    Vector2 to, expected;
  } cases[] = {{{0, 2000}, {0, 880}}, {{5, -50}, {5, 0}}, {{0, 300}, {0, 300}}};
  for (const auto& c : cases) {
    s.list->ScrollTo(c.to);
    EXPECT_EQ(s.content->anchoredPosition(), c.expected);
  }
  // The content still stands at 300 from the last case above, and the call itself must not move
  // it.
  s.list->ScrollTo(Vector2{0, 600}, 0.5f);
  EXPECT_EQ(s.content->anchoredPosition(), (Vector2{0, 300})) << "with a duration it moves over time";
  app.StepSeconds(0.6);
  EXPECT_EQ(s.content->anchoredPosition(), (Vector2{0, 600}));
}

TEST(DynamicScrollView, HorizontalListFillsColumnsAfterTheStartOffset) {
  engine::TestApp app;
  GridList s(false);  // viewport 1000 x 600: 2 rows, pitch 200 across
  s.list->xStartOffset = 30;
  s.list->AddWidth = 50;
  s.list->alignCenter = true;  // no effect in this mode
  s.list->InitData(25);
  // Two rows of pitch 210 fit in 600, and 25 items in 2 rows need 13 columns. The column count of
  // 6 is one more than the 5 pitches of 200 that span the viewport.
  EXPECT_EQ(s.list->row, 2);
  EXPECT_EQ(s.list->maxColInHorizontal, 6);
  EXPECT_EQ(s.content->size(), (Vector2{30 + (200 * 13 - 20) + 50, 600}));  // 13 columns
  // The content is 30 + 2580 + 50 = 2660 wide, 1660 more than the viewport.
  EXPECT_FLOAT_EQ(s.list->maxContentX, 1660);

  // Scrolling forward makes x negative. Items run down each column, so at x -650 the left column
  // is 3, the window starts one column earlier at item 4, and 8 columns of 2 end at item 19.
  struct Case {
    float x;
    int first, last;
  } cases[] = {{0, 0, 15}, {-650, 4, 19}, {-1660, 14, 24}, {100, 0, 15}};
  for (const auto& c : cases) {
    s.MoveContent({c.x, 0});
    s.list->Refresh();
    EXPECT_EQ(s.Shown(), Range(c.first, c.last)) << "content x " << c.x;
  }
  s.MoveContent({0, 0});
  s.list->Refresh();
  // Item 3 is column 1, row 1: x 30 + 200, y -210.
  EXPECT_EQ(s.CellRect(3)->anchoredPosition3D(), (Vector3{230, -210, 0}));

  s.list->ScrollTo(20);  // column 10, left 2000: 2000 - 1000 / 2
  app.Step();
  EXPECT_EQ(s.content->anchoredPosition(), (Vector2{-1500, 0}));
}

TEST(DynamicScrollView, FittingSizesTheCellsToTheViewport) {
  engine::TestApp app;
  struct Case {
    bool vertical, widthCtrlHeight;
    Vector2 item;
  } cases[] = {
      // (600 - 20 * 2 - 2) / 3 = 186 wide; the height follows in proportion only when asked.
      {true, false, {186, 200}},
      {true, true, {186, 186 * 200 / 180.f}},
      // (600 - 10 * 1 - 2) / 2 = 294 high; the width always follows in proportion.
      {false, false, {294 * 180 / 200.f, 294}},
  };
  for (const auto& c : cases) {
    GridList s(c.vertical);
    s.list->controlCellWidth = true;
    // Both counts are set in each case, but a vertical list divides its width by colCount and a
    // horizontal one its height by rowCount.
    s.list->colCount = 3;
    s.list->rowCount = 2;
    s.list->widthCtrlHeight = c.widthCtrlHeight;
    s.list->InitData(4);
    EXPECT_FLOAT_EQ(s.list->itemWidth, c.item.x) << c.vertical << c.widthCtrlHeight;
    EXPECT_FLOAT_EQ(s.list->itemHeight, c.item.y) << c.vertical << c.widthCtrlHeight;
    s.list->Refresh();
    EXPECT_EQ(s.CellRect(0)->size(), c.item);
  }
}

TEST(DynamicScrollView, OnlyAMovementOfMoreThanTenUnitsRefreshes) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(25);
  // The first frame draws the window at y 0, the position the first step is measured from.
  app.Step();
  // Measured from the position of the last movement that counted, not from the last frame.
  struct Case {
    // A distance of exactly 10 does not count. After 10.01 counts, 20 is just 9.99 away and is
    // ignored, while 20.03 is 10.02 away and counts. The jump from 20.03 to -5 shows that the
    // direction does not matter.
    float y, refreshedAt;
  } steps[] = {{10, 0},          {10.01f, 10.01f}, {15, 10.01f}, {20, 10.01f},
               {20.03f, 20.03f}, {25, 20.03f},     {-5, -5}};
  for (const auto& c : steps) {
    s.MoveContent({0, c.y});
    app.Step();
    EXPECT_FLOAT_EQ(s.list->currStartRenderY, c.refreshedAt) << "content y " << c.y;
  }
}

TEST(DynamicScrollView, RefreshFillsNewCellsOrEveryShownCell) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(25);
  app.Step();
  EXPECT_EQ(s.filled, Range(0, 23));

  s.filled.clear();
  // With false, only cells entering the window are filled, and here the window is unchanged.
  s.list->Refresh(false);
  EXPECT_TRUE(s.filled.empty());
  s.list->Refresh(true);
  EXPECT_EQ(s.filled, Range(0, 23));
  Vector3 before = s.CellRect(5)->anchoredPosition3D();
  s.filled.clear();
  // Calls OnFill for the shown cells again but leaves them where they are.
  s.list->JustRefreshRenderedData();
  EXPECT_EQ(s.filled, Range(0, 23));
  EXPECT_EQ(s.CellRect(5)->anchoredPosition3D(), before);

  s.filled.clear();
  s.MoveContent({0, 450});
  s.list->Refresh(false);
  // The window moves from items 0 to 23 to items 3 to 24: three cells are parked and one item
  // comes in.
  EXPECT_EQ(s.filled, std::vector<int>{24}) << "3 to 23 stay as they were";

  // Laid out again without going back to the top: the next frame shows the same window.
  s.filled.clear();
  s.list->InitData(25, false);
  EXPECT_TRUE(s.Shown().empty());
  app.Step();
  EXPECT_EQ(s.content->anchoredPosition().y, 450);
  // The new layout parked every cell, so the whole window is filled again, not just item 24.
  EXPECT_EQ(s.filled, Range(3, 24));
}

TEST(DynamicScrollView, CountZeroParksEveryCellAndStopsTheFrameWork) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(25);
  app.Step();
  s.list->InitData(0);
  EXPECT_TRUE(s.Shown().empty());
  EXPECT_EQ(s.list->pool.size(), 24u);
  for (const auto& c : s.content->sceneObject()->children())
    EXPECT_EQ(engine::LayoutRectOf(c->transform())->anchoredPosition3D().x, 20000);

  s.filled.clear();
  // 400 is far beyond the 10 units that normally cause a refresh, so the zero count is what keeps
  // the list still.
  s.MoveContent({0, 400});
  app.Step(3);
  EXPECT_TRUE(s.filled.empty());
  EXPECT_TRUE(s.Shown().empty());
  EXPECT_FLOAT_EQ(s.list->currStartRenderY, 0);
}

TEST(DynamicScrollView, CentringThatDoesNotFitLogsAndKeepsTheOffset) {
  engine::TestApp app;
  GridList s;
  s.list->alignCenter = true;
  s.list->InitData(6);  // 3 x 180 + 2 x 20 = 580 of 600: 10 on each side
  EXPECT_FLOAT_EQ(s.list->alignCenterOfXOffset, 10);
  s.list->Refresh();
  // The centring offset is added to the column position: 10 + 1 x 200.
  EXPECT_EQ(s.CellRect(1)->anchoredPosition3D(), (Vector3{210, 0, 0}));

  testsupport::LogLines log;
  s.list->OverrideItemWidthHeight(200, 200);
  // No room is left over, and an exact fit is already treated as not fitting. The list logs an
  // error instead of throwing, and the offset stays at the 10 of the layout before.
  s.list->xSpacing = 0;  // 3 x 200 fills the 600 exactly
  s.list->InitData(6);
  EXPECT_EQ(
      log.At(engine::LogLevel::Error),
      std::vector<std::string>{"逻辑错误，Item列占用已经超过ScrollView宽度, useSize: 600, spaceSize: 0, "
                               "scrollViewWidth: 600, itemWidth: 200"});
  EXPECT_FLOAT_EQ(s.list->alignCenterOfXOffset, 10);
}

TEST(DynamicScrollView, PooledCellsComeBackFirstInFirstOutWithTheSizeTheyWereMadeWith) {
  engine::TestApp app;
  GridList s;
  s.list->InitData(3);
  s.list->Refresh();
  std::vector<brix::DynamicScrollViewCell*> first;
  // Raw pointers serve here as identities, to recognise the same cells after the second layout.
  for (int i = 0; i < 3; ++i) first.push_back(s.list->renderedItemIndexDict.at(i).get());

  s.list->OverrideItemWidthHeight(100, 50);  // 5 columns now
  // Parks cells 0, 1 and 2 in that order; the refresh takes them out in the same order, so each
  // returns to its old index.
  s.list->InitData(10);
  s.list->Refresh();
  EXPECT_EQ(s.list->col, 5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.list->renderedItemIndexDict.at(i).get(), first[i]) << i;
    EXPECT_EQ(s.CellRect(i)->size(), (Vector2{180, 200})) << i;
  }
  // Items from 3 on find the pool empty and get new cells in the new size. Positions use the new
  // pitch for old and new cells alike: 3 x (100 + 20) = 360.
  EXPECT_EQ(s.CellRect(3)->size(), (Vector2{100, 50}));
  EXPECT_EQ(s.CellRect(3)->anchoredPosition3D(), (Vector3{360, 0, 0}));
}

TEST(DynamicScrollView, InitDataRefusesALayoutItCannotMakeBeforeChangingAnything) {
  engine::TestApp app;
  struct Case {
    const char* what;
    bool noTemplate;
    Vector2 overrideSize;
    float ySpacing;
    int colCount;
    const char* message;
  } cases[] = {
      {"no template", true, {-1, -1}, 10, 1, "no cellTemplate"},
      {"zero height pitch", false, {180, 10}, -10, 1, "item height plus the spacing must be greater than 0"},
      {"negative height pitch",
       false,
       {180, 10},
       -30,
       1,
       "item height plus the spacing must be greater than 0"},
      {"zero fitted columns", false, {-1, -1}, 10, 0, "item width plus the spacing must be greater than 0"},
  };
  for (const auto& c : cases) {
    GridList s;
    // A valid list of 25 is built first, so that a refused InitData has a state it could damage.
    s.list->InitData(25);
    s.list->Refresh();
    if (c.noTemplate) s.list->SetCellTemplate(nullptr);
    s.list->OverrideItemWidthHeight(c.overrideSize.x, c.overrideSize.y);
    s.list->ySpacing = c.ySpacing;
    // A colCount of 1 marks the cases without fitting; the 0 of the last case turns fitting on
    // with no columns to divide by.
    s.list->controlCellWidth = c.colCount != 1;
    s.list->colCount = c.colCount;
    try {
      s.list->InitData(7);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    // The new count of 7 and the overridden sizes must not show anywhere: the old layout and its
    // cells stay in use.
    EXPECT_EQ(s.list->dataCount, 25) << c.what;
    EXPECT_EQ(s.list->itemHeight, 200) << c.what;
    EXPECT_EQ(s.content->size().y, 1880) << c.what;
    EXPECT_EQ(s.Shown(), Range(0, 23)) << c.what;
  }
}

TEST(DynamicScrollView, DraggingTheListShowsTheRowsItBringsIntoView) {
  engine::TestApp app;
  ListScene s({600, 1000}, {180, 200}, true, uitest::MakeCanvas());  // centred on the screen's (540, 960)
  s.list->xSpacing = 20;
  s.list->ySpacing = 10;
  s.list->InitData(25);
  app.Step();
  engine::Input* in = engine::Input::Get();
  in->PointerDown({540, 900});
  // Each pointer event gets a frame of its own, so the list sees the press, the drag's start and
  // the move separately.
  app.Step();
  in->PointerMove({540, 920});  // past the drag threshold: the drag begins
  app.Step();
  in->PointerMove({540, 1370});  // 450 more, upward: the content follows
  app.Step();
  in->PointerUp({540, 1370});
  app.Step();
  // The 20 units spent on starting the drag do not move the content: the pointer travels 470 in
  // all, the content 450. That gives the same window as y 450 in the grid test.
  EXPECT_NEAR(s.content->anchoredPosition().y, 450, 1e-3f);
  EXPECT_EQ(s.Shown(), Range(3, 24));
}
