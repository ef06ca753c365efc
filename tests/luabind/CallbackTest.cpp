// Lua functions as C++ callbacks of any signature, and what they do once the state is closed.
#include <gtest/gtest.h>

#include <thread>

#include "LuaTestUtil.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"

using luabtest::RunLua;

namespace {

// A default Clicker holds empty std::functions. Copying one copies its callables too, and the copy
// made later in the first test depends on that.
struct Clicker {
  std::function<void(int, engine::SceneObject*)> onItem;
  std::function<void(std::string)> onText;
  std::function<void()> onClick;
};

TEST(CallbackTest, LuaFunctionsBecomeCallbacksOfTheSignatureAsked) {
  engine::TestApp app;
  luab::State lua;
  luab::Class<Clicker>(lua, "Clicker", "Holds callbacks.")
      .Constructor<>("An empty clicker.")
      .Property("onItem", &Clicker::onItem, "Called with an index and a scene object.")
      .Property("onText", &Clicker::onText, "Called with a text.");
  engine::SceneObject* item = engine::SceneObject::Create("Item");
  lua.Run(R"lua(
    Seen = {}
    function OnVoid() Seen.void = (Seen.void or 0) + 1 end
    function OnInt(n) Seen.int = n end
    function OnBool(b) Seen.bool = b end
    function OnString(s) Seen.str = s end
    function OnObject(o) Seen.obj = o.name end
    function OnPair(i, o) Seen.pair = i .. o.name end
    function Twice(x) return x * 2 end
  )lua",
          "cb");
  // The type named here decides how the C++ arguments are turned into Lua values. None of these
  // functions returns anything, so each leaves its argument in Seen for the script below to check.
  lua.Get<std::function<void()>>("OnVoid").value()();
  lua.Get<std::function<void(int)>>("OnInt").value()(4);
  lua.Get<std::function<void(bool)>>("OnBool").value()(true);
  lua.Get<std::function<void(std::string)>>("OnString").value()("hi");
  lua.Get<std::function<void(engine::SceneObject*)>>("OnObject").value()(item);
  // OnPair joins its arguments, so 3 and an object named "Item" give "3Item". The index has to
  // arrive as a Lua integer, because a float would join as "3.0Item".
  lua.GetFunction("OnPair").As<void(int, engine::SceneObject*)>()(3, item);
  EXPECT_EQ(lua.GetFunction("Twice").Call<double>(1.5), 3.0);
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(Seen.void == 1 and Seen.int == 4 and Seen.bool == true and Seen.str == "hi")
    assert(Seen.obj == "Item" and Seen.pair == "3Item")
  )lua"));

  // A script hands functions to C++ through properties; C++ hands them back as functions.
  lua.Run(R"lua(
    clicker = Clicker.new()
    clicker.onText = function(s) Seen.clicked = s end
    clicker.onItem = OnPair
  )lua",
          "set");
  // The Clicker is copied out by value, yet its callbacks still run the script's functions in the
  // open state: onText sets Seen.clicked to "ok", and onItem(5, item) makes Seen.pair "5Item".
  Clicker copy = lua.Get<Clicker>("clicker").value();
  copy.onText("ok");
  copy.onItem(5, item);
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(Seen.clicked == "ok" and Seen.pair == "5Item")
    clicker.onText("again"); assert(Seen.clicked == "again")
    clicker.onText = nil; assert(clicker.onText == nil)
  )lua"));
}

TEST(CallbackTest, CallbacksOfAClosedStateDoNothingAndLogOnce) {
  engine::TestApp app;
  std::vector<std::string> warnings;
  // The handler writes to the local vector by reference, so it must be removed before that vector
  // goes out of scope.
  int id = engine::Log::AddMainThreadHandler(
      [&](const std::string& m, const std::string&, engine::LogLevel level) {
        if (level == engine::LogLevel::Warning) warnings.push_back(m);
      });
  // Both callbacks are declared outside the inner block so that they outlive the state, which
  // closes at the block's end.
  std::function<void(int)> cb;
  std::function<int()> answer;
  {
    luab::State lua;
    lua.Run("Calls = 0; function Count(n) Calls = Calls + n end; function Answer() return 42 end", "c");
    cb = lua.Get<std::function<void(int)>>("Count").value();
    answer = lua.Get<std::function<int()>>("Answer").value();
    cb(2);
    EXPECT_EQ(lua.Get<int>("Calls"), 2);
    EXPECT_EQ(answer(), 42);
  }
  cb(1);
  cb(1);
  EXPECT_EQ(answer(), 0);  // a non-void callback gives a default value
  engine::Log::RemoveHandler(id);
  // Three calls were made after closing, two of cb and one of answer, yet only two warnings are
  // due, one for each callback. A fatal check is used because warnings[0] is read next.
  ASSERT_EQ(warnings.size(), 2u);  // once per callback, however often it is called
  EXPECT_NE(warnings[0].find("Lua state was closed"), std::string::npos);
}

}  // namespace

namespace {

TEST(CallbackTest, ACallbackLetGoOnAnotherThreadIsReleasedOnTheMainThread) {
  engine::TestApp app;
  luab::State lua;
  lua.Run("function F() end", "f");
  luab::LuaFunction f = lua.GetFunction("F");
  // The slot number is copied out before the move, since f no longer owns the reference
  // afterwards.
  const int ref = f.ref()->ref;
  // The lambda must be mutable to clear its captured handle. Joining first means the worker is
  // done before this thread looks at the registry.
  std::thread([g = std::move(f)]() mutable { g = {}; }).join();
  lua_rawgeti(lua.L(), LUA_REGISTRYINDEX, ref);
  EXPECT_EQ(lua_type(lua.L(), -1), LUA_TFUNCTION);  // untouched from the worker
  lua_pop(lua.L(), 1);
  // The release put off by the worker is carried out by this call on the main thread. The check
  // after it asks only for something other than a function, since a freed slot need not hold nil.
  lua.FullGC();
  lua_rawgeti(lua.L(), LUA_REGISTRYINDEX, ref);
  EXPECT_NE(lua_type(lua.L(), -1), LUA_TFUNCTION);
  lua_pop(lua.L(), 1);
}

}  // namespace
