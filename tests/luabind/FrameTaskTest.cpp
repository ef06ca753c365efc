// Script functions run as frame tasks on the virtual clock: what each yield waits for, errors
// that end one task, stopping, waiting for another task, and a state closed under a waiting task.
#include <gtest/gtest.h>

#include "LuaTestUtil.h"
#include "engine/SceneObject.h"
#include "engine/ScriptBehaviour.h"
#include "engine/TestApp.h"
#include "support/LogLines.h"

using luabtest::LuaErrorOf;
using luabtest::RunLua;

namespace {

class FrameTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    luab::Function(
        lua, "Frame", +[] { return engine::time().frameCount; }, "The frame count.");
    luab::Function(
        lua, "SetTimeScale", +[](float k) { engine::time().timeScale = k; }, "The game time's speed.");
    host = engine::SceneObject::Create("Host")->AddComponent<engine::ScriptBehaviour>();
    lua.Set("host", host);
  }

  engine::TestApp app{0.1f};  // ten frames a second: half a second is five frames
  luab::State lua;
  engine::ScriptBehaviour* host = nullptr;
};

TEST_F(FrameTaskTest, EachYieldWaitsForWhatItNames) {
  struct Case {
    const char* yield;
    int frames;  // frames from the yield to the step after it
  } cases[] = {
      {"coroutine.yield()", 1},
      {"coroutine.yield(nil)", 1},
      {"coroutine.yield(0.5)", 5},
      {"coroutine.yield(Engine.WaitSeconds(0.5))", 5},
      {"SetTimeScale(0.5) coroutine.yield(Engine.WaitSeconds(0.5))", 10},
      {"SetTimeScale(0.5) coroutine.yield(Engine.WaitRealSeconds(0.5))", 5},
      {"local s = Frame() coroutine.yield(Engine.WaitUntil(function() return Frame() >= s + 3 end))", 3},
      {"local s = Frame() coroutine.yield(function() return Frame() >= s + 2 end)", 2},
      {"coroutine.yield(function() return true end)", 0},  // a condition that already holds
      // The other task ends three frames on; its waiter, started first, sees that one frame later.
      {"local t = host:StartTask(function() coroutine.yield(0.25) end) coroutine.yield(t)", 4},
  };
  for (const Case& c : cases) {
    engine::time().timeScale = 1;
    ASSERT_TRUE(RunLua(lua, std::string("task = host:StartTask(function() before = Frame() ") + c.yield +
                                " after = Frame() end)"))
        << c.yield;
    app.Step(12);
    EXPECT_TRUE(RunLua(lua, "assert(task:IsDone() and not task:Failed())")) << c.yield;
    EXPECT_EQ(lua.Get<int>("after").value() - lua.Get<int>("before").value(), c.frames) << c.yield;
  }
}

TEST_F(FrameTaskTest, TheFirstStepRunsAtOnceAndArgumentsComeFromClosures) {
  ASSERT_TRUE(RunLua(lua, R"lua(
    steps = {}
    local function count(n) return function() for i = 1, n do steps[#steps + 1] = Frame() coroutine.yield() end end end
    task = host:StartTask(count(3))
    assert(#steps == 1 and not task:IsDone())
  )lua"));
  app.Step(3);
  EXPECT_TRUE(RunLua(lua, "assert(#steps == 3 and steps[3] == steps[1] + 2 and task:IsDone())"));
}

TEST_F(FrameTaskTest, ErrorsEndOnlyTheirTaskAndStopEndsATask) {
  testsupport::LogLines log;
  ASSERT_TRUE(RunLua(lua, R"lua(
    ticks = 0
    good = host:StartTask(function() while true do ticks = ticks + 1 coroutine.yield() end end)
    bad = host:StartTask(function() coroutine.yield() error("boom") end)
    odd = host:StartTask(function() coroutine.yield("soon") end)
  )lua"));
  app.Step(2);
  EXPECT_TRUE(RunLua(lua, "assert(bad:IsDone() and bad:Failed() and odd:Failed())"));
  EXPECT_TRUE(RunLua(lua, "assert(not good:IsDone() and ticks == 3)"));
  bool boom = false, odd = false;
  for (const std::string& m : log.At(engine::LogLevel::Exception)) {
    boom = boom || (m.find("boom") != std::string::npos && m.find("stack traceback") != std::string::npos);
    odd = odd || m.find("not a string") != std::string::npos;
  }
  EXPECT_TRUE(boom && odd) << ::testing::PrintToString(log.Texts());

  ASSERT_TRUE(RunLua(lua, "good:Stop()"));
  app.Step(2);
  EXPECT_TRUE(RunLua(lua, "assert(good:IsDone() and not good:Failed() and ticks == 3)"));
  EXPECT_NE(LuaErrorOf(lua, "host:StartTask(nil)").find("StartTask needs a function"), std::string::npos);
}

TEST_F(FrameTaskTest, TasksOfAClosedStateEndWithoutTouchingIt) {
  ASSERT_TRUE(RunLua(lua, R"lua(
    host:StartTask(function() coroutine.yield(1) end)
    host:StartTask(function() coroutine.yield(function() return false end) end)
  )lua"));
  lua.Close();
  app.Step(20);  // ASan would catch a resume of the closed state
  SUCCEED();
}

}  // namespace
