// The script host: the entry chunk out of the bundles, modules, the per-frame calls, the
// collection period, restarts and what happens to script errors.
#include <gtest/gtest.h>

#include "ScriptTestUtil.h"
#include "engine/ui/TextLabel.h"
#include "script/LuaMemoryDebuger.h"

using brixtest::LogCapture;
using engine::LogLevel;

namespace {

// Takes the app, the host and the script helpers from the shared base. Tests that bring their own
// chunks set them before StartHost, because Main runs during the start.
class BrixLuaEngineTest : public scripttest::ScriptHostTest {};

TEST_F(BrixLuaEngineTest, RunsTheFixtureMainWithItsModulesAndCallsItEveryFrame) {
  // Capturing begins before the start, so messages logged while Main runs are seen.
  LogCapture log;
  StartHost();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  EXPECT_EQ(brix::BrixLuaEngine::Inst(), host);
  EXPECT_FALSE(brix::BrixLuaEngine::IsNull());
  EXPECT_TRUE(log.Has("_gcTime: 10", LogLevel::Info));
  EXPECT_EQ(host->GetValue<int>("frames"), 1);  // the first frame also runs the per-frame step
  app.Step(4);
  // One frame ran inside StartHost and four more here, which makes 5.
  EXPECT_EQ(host->GetValue<int>("frames"), 5);
  // Dots in a module name are folders: ui.login.main is the asset LuaScripts/ui/login/main.
  EXPECT_TRUE(Lua(R"lua(
    assert(require("ui.login.main").screen == "login")
    assert(require("game.rules").name == "rules in a folder")
    assert(package.loaded["ui.login.main"] ~= nil)
  )lua"));
  EXPECT_NE(LuaError("require('no.such.module')").find("module 'no.such.module' not found"),
            std::string::npos);
  EXPECT_TRUE(log.Has("加载主Bundle出错，资源：LuaScripts/no/such/module，主Bundle：", LogLevel::Error));
}

// A setting of 5 is raised to 10 and 30 is kept. A missing table, a missing field or a value that
// is not a number all end at 10.
TEST_F(BrixLuaEngineTest, CollectionPeriodIsTheSettingWithAFloorOfTenSeconds) {
  struct Case {
    const char* setting;
    float period;
  };
  for (const Case& c :
       {Case{"", 10}, Case{"LuaEngineConfig = {lua = {gc_time = 5}}", 10},
        Case{"LuaEngineConfig = {lua = {gc_time = 30}}", 30}, Case{"LuaEngineConfig = {}", 10},
        Case{"LuaEngineConfig = {lua = {gc_time = 'often'}}", 10}}) {
    SCOPED_TRACE(c.setting);
    UseLuaChunks({{"Main", c.setting}});
    StartHost();
    EXPECT_FLOAT_EQ(host->gcTime(), c.period);
    const double started = host->lastGCTime();
    // Stops half a second short of the period, and the next step goes half a second past it. For a
    // period of 10 that is 9.5 seconds without a collection, then 10.5 with one.
    app.StepSeconds(c.period - 0.5);
    EXPECT_EQ(host->lastGCTime(), started);  // not collected yet
    app.StepSeconds(1);
    EXPECT_GT(host->lastGCTime(), started + c.period - 0.1);
    // Each case needs a host that starts anew and reads its own Main, so the old one is removed at
    // once.
    engine::App::Current().DestroyImmediate(host->sceneObject());
  }
}

TEST_F(BrixLuaEngineTest, StartOnceRestartRunsMainAgainAndBindsTheFunctionsAnew) {
  UseLuaChunks({{"Main", R"lua(
    Engine.Log.Info("Main ran")
    n = 0
    function OnMonoUpdate() n = n + 1 end
    function OnMonoLateUpdate() late = (late or 0) + 1 end
  )lua"}});
  LogCapture log;
  StartHost();
  app.Step(2);
  host->StartLuaEngine();  // running already: nothing changes
  EXPECT_EQ(log.Count("Main ran"), 1u);
  // The start ran one frame and Step two more, so both counters stand at 3; the repeated start
  // call added nothing.
  EXPECT_EQ(host->GetValue<int>("n"), 3);
  EXPECT_EQ(host->GetValue<int>("late"), 3);

  host->Restart();
  EXPECT_EQ(log.Count("Main ran"), 2u);
  // Restart runs Main within the call but no per-frame step, so n is back at 0 until the next
  // frame.
  EXPECT_EQ(host->GetValue<int>("n"), 0);  // a new environment
  app.Step(1);
  EXPECT_EQ(host->GetValue<int>("n"), 1);

  // A function defined after the start is not seen until a restart.
  ASSERT_TRUE(Lua("function OnMonoUpdate() n = n + 100 end"));
  app.Step(1);
  // n goes from 1 to 2 and not to 101: the host keeps the function it looked up at the start, so a
  // new global of the same name is not called.
  EXPECT_EQ(host->GetValue<int>("n"), 2);  // the function bound at the start still runs

  // A script's own restart waits until its call has returned.
  ASSERT_TRUE(Lua("BrixLuaEngine.Inst:Restart() assert(n == 2)"));
  // The assert after the script's Restart call still saw n == 2, so the old environment was alive
  // while the script ran. Replacing it at once would pull the state from under the running call.
  EXPECT_EQ(log.Count("Main ran"), 2u);
  app.Step(2);
  EXPECT_EQ(log.Count("Main ran"), 3u);

  host->Release();
  EXPECT_TRUE(brix::BrixLuaEngine::IsNull());
  // The host object outlives its script state. Stepping the app and calling by name must both cope
  // with the null state from here on.
  EXPECT_EQ(host->lua(), nullptr);
  app.Step(1);  // nothing bound, nothing called
  host->CallLuaFunction("OnMonoUpdate");
}

TEST_F(BrixLuaEngineTest, AScriptErrorEndsOnlyThatFramesStep) {
  UseLuaChunks({{"Main", R"lua(
    n = 0
    function OnMonoUpdate() n = n + 1; if n == 2 then error("boom at two") end end
    function OnMonoLateUpdate() late = (late or 0) + 1 end
  )lua"}});
  LogCapture log;
  StartHost();
  app.Step(3);
  // The start frame and three more make 4. The counter rises before the error in the second frame,
  // and the function stays bound, so later frames still call it.
  EXPECT_EQ(host->GetValue<int>("n"), 4);
  EXPECT_EQ(host->GetValue<int>("late"), 4);  // the after-update call runs in the failing frame too
  EXPECT_EQ(log.Count("boom at two"), 1u);
  bool asException = false;
  for (const auto& l : log.lines)
    asException |= l.level == LogLevel::Exception && l.text.find("Main:3: boom at two") != std::string::npos;
  EXPECT_TRUE(asException);
}

TEST_F(BrixLuaEngineTest, AFailingOrMissingOrBinaryMainIsLoggedAndTheHostGoesOn) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> chunks;
    const char* logged;
  };
  // The explicit length of 12 keeps the zero byte in the middle, which would otherwise end the
  // string early.
  const std::string binary = std::string("\x1bLua\x54\x00\x19\x93\r\n\x1a\n", 12) + std::string(40, '\0');
  for (const Case& c :
       {Case{"raises", {{"Main", "function OnMonoUpdate() end\nerror('no start')"}}, "Main:2: no start"},
        Case{"syntax", {{"Main", "function ("}}, "Main:1:"},
        Case{"binary", {{"Main", binary}}, "chunk 'Main' is precompiled Lua bytecode"},
        Case{"binary module",
             {{"Main", "require('ui.login.main')"}, {"ui/login/main", binary}},
             "precompiled Lua bytecode"},
        Case{"missing", {{"ui/login/main", "return 1"}}, "chunk 'Main' not found"}}) {
    SCOPED_TRACE(c.name);
    UseLuaChunks(c.chunks);
    LogCapture log;
    StartHost();
    // An error counts only if it starts with the script prefix, which rfind from position 0 tests,
    // and also contains the text of the case.
    bool found = false;
    for (const auto& e : log.Errors())
      found |= e.rfind("[Lua] Exception: ", 0) == 0 && e.find(c.logged) != std::string::npos;
    EXPECT_TRUE(found) << (log.Errors().empty() ? std::string("no error") : log.Errors().back());
    // After a failed start the period is the default and the state still exists, so later calls by
    // name have something to look in.
    EXPECT_FLOAT_EQ(host->gcTime(), 10);
    EXPECT_NE(host->lua(), nullptr);
    app.Step(2);  // nothing bound: nothing fails
    // A name that is missing or is no function is ignored, so callers need not check first.
    host->CallLuaFunction("NoSuchFunction");
    host->CallLuaFunction("math");  // a table, not a function
    engine::App::Current().DestroyImmediate(host->sceneObject());
  }
}

TEST_F(BrixLuaEngineTest, CallLuaFunctionGetLuaFunctionAndGetValue) {
  UseLuaChunks(
      {{"Main",
        "calls = 0\nfunction Ping() calls = calls + 1 end\nConfig = {name = 'x', deep = {n = 2.5}}"}});
  StartHost();
  host->CallLuaFunction("Ping");
  // Calls the returned function at once; together with the call by name above, this brings the
  // counter to 2.
  host->GetLuaFunction("Ping")();
  EXPECT_EQ(host->GetValue<int>("calls"), 2);
  // Config is a table, so the returned function is empty and tests as false.
  EXPECT_FALSE(host->GetLuaFunction("Config"));
  EXPECT_EQ(host->GetValue<std::string>("Config.name"), "x");
  EXPECT_EQ(host->GetValue<double>("Config.deep.n"), 2.5);
  // A dotted name walks through nested tables. A missing step in the middle gives an empty
  // optional and no script error.
  EXPECT_EQ(host->GetValue<int>("Config.none.n"), std::nullopt);
}

TEST_F(BrixLuaEngineTest, MemoryReadOutAndItsDevelopmentChannelGate) {
  for (bool development : {false, true}) {
    SCOPED_TRACE(development);
    auto config = std::make_unique<brix::AppConfig>();
    config->ChannelName = development ? "Development" : "GooglePlay";
    // The channel has to be in place before the components are created and run, since it decides
    // whether they show anything.
    brix::AppConfig::SetInst(std::move(config));
    auto* label = engine::SceneObject::Create("Debug")->AddComponent<engine::TextLabel>();
    auto* readout = engine::SceneObject::Create("Readout")->AddComponent<engine::TextLabel>();
    readout->sceneObject()->AddComponent<brix::LuaMemoryDebuger>()->mText =
        engine::Ref<engine::TextLabel>(readout);
    UseLuaChunks({{"Main", "garbage = {} for i = 1, 1000 do garbage[i] = {i} end"}});
    // The second round may find the resource manager already initialized, so Init is called only
    // when needed.
    if (!brix::BrixResMgr::Inst()->IsInited()) brix::BrixResMgr::Inst()->Init(false);
    // StartHost would already have run the first frame. Creating the host by hand leaves room to
    // set debugText before that.
    host = engine::SceneObject::Create("LuaHost")->AddComponent<brix::BrixLuaEngine>();
    host->debugText = engine::Ref<engine::TextLabel>(label);
    app.Step(60);
    EXPECT_EQ(label->sceneObject()->activeSelf(), development);
    EXPECT_EQ(readout->sceneObject()->activeSelf(), development);
    // Outside the development channel the host also drops its reference to the label, besides the
    // label's object being inactive.
    EXPECT_EQ(static_cast<bool>(host->debugText), development);
    if (development) {
      EXPECT_NE(label->text.find("<color=#008080ff>Total:</color> "), std::string::npos) << label->text;
      // The space before the tag and the leading "0." pin the layout and a script share below one
      // in the unit shown.
      EXPECT_NE(label->text.find(" <color=#008080ff>Lua:</color> 0."), std::string::npos) << label->text;
      EXPECT_NE(readout->text.find("<color=#008080ff>Lua:</color> "), std::string::npos) << readout->text;
    }
    // The text can be asked for in both channels, even when the label is hidden.
    const std::string text = host->GetLuaMemory();
    // Real figures of this process (the allocator's own figures read 0 under a sanitizer).
    EXPECT_EQ(text.find("HeapUsed:</color> 0.00 "), std::string::npos) << text;
    engine::App::Current().DestroyImmediate(host->sceneObject());
  }
}

}  // namespace

namespace scripttest {

// The fixture is found from this namespace by ordinary outward lookup, and it is the same class as
// above, as GoogleTest requires of tests in one suite.
TEST_F(BrixLuaEngineTest, ScriptsLoadOnlySourceTextAndModulesOnlyFromTheBundles) {
  StartHost();
  // string.dump produces bytecode, which load must refuse even when the caller asks for mode "b",
  // while text mode and a custom environment keep working. Stock Lua has four package searchers;
  // two are left here, and with loadlib gone scripts cannot load native libraries through it.
  EXPECT_TRUE(Lua(R"(
    local f, err = load(string.dump(function() return 1 end))
    assert(f == nil and err:find("binary"), tostring(err))
    local g, err2 = load(string.dump(function() return 1 end), "x", "b")
    assert(g == nil, "an explicit binary mode is not honoured")
    assert(load("return 41 + 1")() == 42)
    local env = {}
    assert(load("y = 5", "c", "t", env)) ; load("y = 5", "c", "t", env)() ; assert(env.y == 5)
    assert(package.loadlib == nil)
    assert(#package.searchers == 2, #package.searchers)
    assert(not pcall(require, "definitely.not.a.module"))
  )"));
}

}  // namespace scripttest
