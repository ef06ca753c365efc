// Errors crossing the boundary both ways, chunk loading (text only) and the module searcher.
#include <gtest/gtest.h>

#include "LuaTestUtil.h"

using luabtest::LuaErrorOf;
using luabtest::RunLua;

namespace {

// It doesn't derive from std::exception, so there is no what() to read and a general message has
// to stand in.
struct NotAnException {};

// Pushes two values but reports one: the kind of slip the stack check is there to stop.
int Unbalanced(lua_State* L) {
  lua_pushinteger(L, 1);
  lua_pushinteger(L, 2);
  return 1;
}

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The return type must be written out, because a body that only throws would otherwise be
    // taken as returning void.
    luab::Function(
        lua, "Host.Fail", [](const std::string& why) -> int { throw std::runtime_error(why); }, "throws");
    luab::Function(
        lua, "Host.FailOddly", [] { throw NotAnException{}; }, "throws a non-exception");
    luab::Function(
        lua, "Host.CallBack", [](const std::function<int(int)>& f) { return f(20) + 1; }, "calls f(20) + 1");
  }
  luab::State lua;
};

TEST_F(ErrorTest, CppExceptionsBecomeLuaErrorsWithMessageAndPosition) {
  // The whole text is compared, so the script's position must be put in front of the C++ message
  // exactly once.
  EXPECT_EQ(LuaErrorOf(lua, "Host.Fail('disk full')"), "probe:1: disk full");
  EXPECT_EQ(LuaErrorOf(lua, "Host.FailOddly()"), "probe:1: unknown C++ exception");
  // A Lua error inside a callback, through C++, back into Lua: the inner message survives.
  EXPECT_EQ(LuaErrorOf(lua, "Host.CallBack(function(n) error('inner ' .. n) end)"), "probe:1: inner 20");
  // The callback turns 20 into 40, and CallBack adds 1.
  EXPECT_TRUE(RunLua(lua, "assert(Host.CallBack(function(n) return n * 2 end) == 41)"));
}

TEST_F(ErrorTest, UnbalancedBindingIsStopped) {
  // The function works on the Lua stack directly, so its declared count of results can differ from
  // what it pushed. Here one value is left over, and the trampoline turns that into a Lua error.
  luab::detail::AddRawFunction(lua.L(), "Host.Unbalanced", &luab::detail::Trampoline<&Unbalanced>, "()",
                               "broken");
  EXPECT_NE(LuaErrorOf(lua, "Host.Unbalanced()").find("left the Lua stack unbalanced"), std::string::npos);
}

TEST_F(ErrorTest, LuaErrorsReachCppWithTraceback) {
  const char* chunk = "local function deeper() error('boom') end\nfunction Outer() deeper() end\n";
  lua.Run(chunk, "Main");
  try {
    lua.Call("Outer");
    // Without this line the test would pass if the call didn't throw at all.
    FAIL() << "no error";
  } catch (const luab::LuaError& e) {
    EXPECT_EQ(e.message(), "Main:1: boom");
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.traceback().find("Main:2: in function 'Outer'"), std::string::npos) << e.traceback();
    EXPECT_NE(std::string(e.what()).find("in function 'Outer'"), std::string::npos);
  }
  // Errors raised from C++ keep their text on the way out, too.
  try {
    lua.Run("Host.Fail('from C++')", "Chunk");
    FAIL() << "no error";
  } catch (const luab::LuaError& e) {
    EXPECT_EQ(e.message(), "Chunk:1: from C++");
    // The C++ function itself appears in the traceback, so the stack is recorded before the error
    // unwinds it.
    EXPECT_NE(e.traceback().find("[C]: in field 'Fail'"), std::string::npos) << e.traceback();
  }
  // Text that doesn't parse is reported with the same exception type as an error at run time.
  EXPECT_THROW(lua.Run("local x = ", "Broken"), luab::LuaError);
  EXPECT_THROW(lua.Call("Missing.Function"), luab::LuaError);
}

TEST_F(ErrorTest, BinaryChunksAreRefused) {
  // A script makes the bytecode with string.dump, so the test needs no stored binary. It travels
  // as a std::string, which can hold zero bytes.
  lua.Run("Dumped = string.dump(function() return 1 end)", "dump");
  const std::string binary = lua.Get<std::string>("Dumped").value();
  try {
    lua.Run(binary, "Compiled");
    FAIL() << "a binary chunk ran";
  } catch (const luab::LuaError& e) {
    EXPECT_EQ(e.message(), "chunk 'Compiled' is precompiled Lua bytecode; only source text is loaded");
  }
  // Modules go through the same refusal as Run. The loader captures the bytecode by reference, so
  // that string must live as long as require may be called.
  lua.SetModuleLoader([&](std::string&) -> std::optional<std::string> { return binary; });
  EXPECT_NE(LuaErrorOf(lua, "require('mod')").find("error loading module 'mod': chunk 'mod' is precompiled"),
            std::string::npos);
}

TEST_F(ErrorTest, ModuleLoaderResolvesDottedNames) {
  std::vector<std::string> asked;
  // The name comes in by reference, and what the loader leaves in it becomes the chunk name:
  // errors say "ui/login/main:1", while the module is still given and stored under
  // "ui.login.main". Returning nullopt means not found.
  lua.SetModuleLoader([&](std::string& name) -> std::optional<std::string> {
    // The name is noted before the dots are replaced, so the list holds what the script asked for.
    asked.push_back(name);
    std::replace(name.begin(), name.end(), '.', '/');
    if (name == "ui/login/main")
      return "local M = {name = ...}; function M.Fail() error('login') end; return M";
    return std::nullopt;
  });
  EXPECT_TRUE(RunLua(lua, R"lua(
    local m = require("ui.login.main")
    assert(m.name == "ui.login.main" and require("ui.login.main") == m)
    local ok, e = pcall(m.Fail); assert(e == "ui/login/main:1: login", e)
  )lua"));
  // The script requires the module twice but the loader is asked once, since Lua keeps loaded
  // modules.
  EXPECT_EQ(asked, std::vector<std::string>{"ui.login.main"});
  EXPECT_NE(LuaErrorOf(lua, "require('nope')").find("no module 'nope' in the host's loader"),
            std::string::npos);
}

TEST_F(ErrorTest, PathsGlobalsCollectionAndMemory) {
  // A path with a missing part gives an empty optional at whatever depth it breaks off. A value
  // that exists but has the wrong kind throws instead, so a mistake in a script isn't taken for an
  // absent setting.
  lua.Run("LuaEngineConfig = {lua = {gc_time = 30}}; Game = {Add = function(a, b) return a + b end}", "cfg");
  EXPECT_EQ(lua.Get<double>("LuaEngineConfig.lua.gc_time"), 30.0);
  EXPECT_EQ(lua.Get<double>("LuaEngineConfig.lua.missing"), std::nullopt);
  EXPECT_EQ(lua.Get<double>("Nothing.at.all"), std::nullopt);
  EXPECT_THROW(lua.Get<double>("LuaEngineConfig.lua"), luab::LuaError);  // a table, not a number
  EXPECT_EQ(lua.Call<int>("Game.Add", 2, 3), 5);
  // Call throws for a missing function, while this form reports it by returning false.
  EXPECT_FALSE(lua.CallIfPresent("Game.Nope"));
  EXPECT_FALSE(lua.GetFunction("LuaEngineConfig").valid());
  // Neither A nor A.B exists yet, so Set has to create the tables along the path.
  lua.Set("A.B.value", std::string("x"));
  EXPECT_EQ(lua.Get<std::string>("A.B.value"), "x");

  const size_t before = lua.MemoryBytes();
  lua.Run("Junk = {} for i = 1, 10000 do Junk[i] = {i} end", "junk");
  EXPECT_GT(lua.MemoryBytes(), before);
  lua.Run("Junk = nil", "junk");
  // Setting Junk to nil only drops the reference, and the collection is what frees the 10000
  // tables. The limit below leaves 64 KiB of slack because the heap need not return to its exact
  // earlier size.
  lua.FullGC();
  EXPECT_LT(lua.MemoryBytes(), before + 64 * 1024);
}

}  // namespace
