// The widgets as scripts see them: a list filled through OnFill, its layout calls and failures,
// and the pointer relays' callbacks.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"
#include "script/ScriptApiReference.h"
#include "ui/DragClickObj.h"
#include "ui/ListScene.h"
#include "ui/UIPointHandler.h"

namespace {

using WidgetScriptTest = scripttest::EmptyMainHostTest;

}  // namespace

// One list goes through filling, scrolling, refusals and its size limit in turn. The script keeps
// list, template and filled as globals, so each later chunk works on what the earlier ones left
// and the order of steps matters. Cells of 180 by 200 with spacing 20 and 10 give a pitch of 200
// by 210, so the 600 wide view holds three columns.
TEST_F(WidgetScriptTest, AScriptFillsAListThroughOnFill) {
  uitest::ListScene scene({600, 1000}, {180, 200});
  ASSERT_TRUE(Lua(R"lua(
    list = LuaInterface.FindObjectsOfType(ComponentType.DynamicScrollView)[1]
    list.xSpacing, list.ySpacing = 20, 10
    filled = {}
    list.OnFill = function(index, cell)
      filled[#filled + 1] = index
      cell.name = "Item" .. index
    end
    template = list.cellTemplate
    assert(template ~= nil and template.storedRootSize == Engine.Vector2.new(180, 200))
    list.cellTemplate = nil assert(list.cellTemplate == nil)
    list.cellTemplate = template assert(list.cellTemplate == template)
    list:InitData(25)
    assert(list.itemWidth == 180 and list.itemHeight == 200)
    assert(list:GetItemRect(3) == Engine.Vector2.new(180, 200))
  )lua"));
  app.Step();
  // The 24 fills are eight rows of three; item 24, alone in the ninth row, has no cell yet.
  EXPECT_TRUE(Lua(R"lua(
    assert(#filled == 24 and filled[1] == 0 and filled[24] == 23, #filled)
    local cell = LuaInterface.FindObjectsOfType(ComponentType.DynamicScrollViewCell)[1]
    assert(cell ~= nil)
    filled = {}
    list:Refresh(true)
    assert(#filled == 24)
    list:ScrollTo(20.9)  -- an index given as any number is truncated, as for every integer
  )lua"));
  EXPECT_EQ(scene.list->renderedItemIndexDict.at(5)->sceneObject()->name(), "Item5");
  app.Step(2);
  // Item 20 is in row 6, whose top is at 6 * 210 = 1260; less half the 1000 high view that is 760.
  // Rounding up to 21 would mean row 7 and end at the furthest offset, 880.
  EXPECT_FLOAT_EQ(scene.content->anchoredPosition().y, 760);
  EXPECT_TRUE(Lua(R"lua(
    list:ScrollTo(Engine.Vector2.new(0, 5000), 0)
    list:InitData(25.0, false)
  )lua"));
  // Nine rows take 9 * 200 + 8 * 10 = 1880, so 880 is the furthest offset and the 5000 asked for
  // is cut to it. No frame runs before this check: a duration of 0 acts at once.
  EXPECT_FLOAT_EQ(scene.content->anchoredPosition().y, 880);
  EXPECT_TRUE(Lua("list:ScrollTo(Engine.Vector2.new(0, 0))"));
  app.Step(2);
  EXPECT_TRUE(Lua("list:ScrollToWithDuration(20.9, 0)"));
  app.Step(2);
  EXPECT_FLOAT_EQ(scene.content->anchoredPosition().y, 760);
  // Each form of ScrollTo is named as what it takes.
  const std::string ref = brix::ScriptApiReference(luab::ApiFormat::Markdown);
  for (const char* form :
       {"DynamicScrollView:ScrollTo(index: integer)", "DynamicScrollView:ScrollTo(position: Engine.Vector2)",
        "DynamicScrollView:ScrollTo(position: Engine.Vector2, seconds: number)",
        "DynamicScrollView:ScrollToWithDuration(index: integer, seconds: number)"})
    EXPECT_NE(ref.find(form), std::string::npos) << form;

  // Refusals reach the script as errors, and change nothing.
  EXPECT_NE(LuaError("list.ySpacing = -200; list:InitData(3)").find("must be greater than 0"),
            std::string::npos);
  // The refused call above left ySpacing at -200, a row pitch of 0, so it goes back to 10 first;
  // the missing template is then the only thing to refuse.
  EXPECT_NE(
      LuaError("list.ySpacing = 10; list:SetCellTemplate(nil); list:InitData(3)").find("no cellTemplate"),
      std::string::npos);
  EXPECT_EQ(scene.list->dataCount, 25);

  // A list longer than its float positions keep in place is refused with the most it can hold;
  // at that most, the last rows still sit a pitch apart, to a 32nd of a pitch.
  ASSERT_TRUE(Lua("list.cellTemplate = template"));
  EXPECT_NE(LuaError("list:InitData(5000000)").find("at most 1917396 items"), std::string::npos)
      << LuaError("list:InitData(5000000)");
  EXPECT_NE(LuaError("list:InitData(1917397)").find("at most 1917396 items"), std::string::npos);
  EXPECT_EQ(scene.list->dataCount, 25);
  ASSERT_TRUE(Lua("list:InitData(1917396) list:ScrollTo(1917395)"));
  app.Step(2);
  ASSERT_TRUE(scene.list->renderedItemIndexDict.count(1917395) &&
              scene.list->renderedItemIndexDict.count(1917392));
  // Items 1917395 and 1917392 share a column in rows 639131 and 639130. y falls going down, so
  // before - last is one pitch.
  const float last = scene.list->renderedItemIndexDict.at(1917395)->rectTrans->anchoredPosition().y;
  const float before = scene.list->renderedItemIndexDict.at(1917392)->rectTrans->anchoredPosition().y;
  // 639132 rows of 210 come to 134217720, just under 2^27. Floats there are 8 apart, so a position
  // is off by at most 4, within 210 / 32 = 6.56; past 2^27 they are 16 apart and the error could
  // reach 8.
  EXPECT_NEAR(last, -210.0 * 639131, 210.0 / 32);
  EXPECT_NEAR(before - last, 210.f, 210.0 / 16);
}

TEST_F(WidgetScriptTest, ScriptsGetTheRelaysEvents) {
  auto* o = engine::SceneObject::Create("Pad");
  engine::EnsureLayoutRect(o)->SetSizeDelta({200, 100});
  auto* drag = o->AddComponent<brix::DragClickObj>();
  app.Step();
  ASSERT_TRUE(Lua(R"lua(
    local pad = LuaInterface.FindObjectsOfType(ComponentType.DragClickObj)[1]
    pad.onClickPos = function(sx, sy, lx, ly) where = { sx, sy, lx, ly } end
    assert(UIPointHandler.Get(pad.sceneObject) == nil)
    relay = UIPointHandler.Add(pad.sceneObject)
    assert(UIPointHandler.Get(pad.sceneObject) == relay)
    got = {}
    relay.onDown = function(e) got[#got + 1] = "down " .. e.position.x end
    relay.onClick = function(e) got[#got + 1] = "click " .. e.position.x end
  )lua"));
  engine::PointerEvent e;
  e.position = {30, 20};
  drag->OnPointerClick(e);
  // The relay that the script added is an ordinary component, so C++ finds it on the same object
  // and can call its entry points directly.
  auto* relay = o->GetComponent<brix::UIPointHandler>();
  ASSERT_NE(relay, nullptr);
  relay->OnPointerDown(e);
  relay->OnPointerUp(e);  // no callback: ignored
  // Lua holds 30 and 30.0 equal but joins a float as "30.0", hence the text expected in got.
  EXPECT_TRUE(Lua(R"lua(
    assert(where[1] == 30 and where[2] == 20 and where[3] == 30 and where[4] == 20, table.concat(where, " "))
    -- A script may call the entry points with a record of its own.
    local mine = Engine.PointerEvent.new()
    mine.position = Engine.Vector2.new(7, 8)
    relay:OnPointerClick(mine)
    assert(table.concat(got, ",") == "down 30.0,click 7.0", table.concat(got, ","))
  )lua"));
}
