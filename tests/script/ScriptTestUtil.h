#pragma once
// A script host on the fixture package: the bundles built from content/fixtures copied into the
// test app's data folder, the resource manager initialised on them, and a BrixLuaEngine on a
// scene object. Tests may put their own entry chunk into the "lua" bundle first.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/AppConfig.h"
#include "engine/TestApp.h"
#include "luabind/Bind.h"
#include "resources/BrixResMgr.h"
#include "script/BrixLuaEngine.h"
#include "script/LuaInterface.h"
#include "support/BundleFixture.h"

namespace scripttest {

class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    brix::AppConfig::Reset();
    brix::LuaInterface::ForgetCachedLanguage();
    brixtest::CopyFixtureBundles(app.dataPath());
  }

  // Replaces the fixture's "lua" bundle: chunk name ("Main", "ui/login/main") -> text. Only names
  // the fixture's bundle index lists can be found.
  void UseLuaChunks(const std::map<std::string, std::string>& chunks) {
    if (brix::BrixResMgr::Inst()->IsInited()) brix::BrixResMgr::Inst()->ClearAll();  // drop cached chunks
    std::vector<brixtest::TestAsset> assets;
    for (const auto& [name, code] : chunks) assets.push_back({"LuaScripts/" + name, "TextAsset", code});
    brixtest::WriteTestBundle(app.dataPath() + "/Bundles/lua", "lua", assets);
  }

  // A host on a new scene object; its first frame (start, first OnMonoUpdate) has run.
  brix::BrixLuaEngine* StartHost() {
    if (!brix::BrixResMgr::Inst()->IsInited()) brix::BrixResMgr::Inst()->Init(false);
    host = engine::SceneObject::Create("LuaHost")->AddComponent<brix::BrixLuaEngine>();
    app.Step(1);
    return host;
  }

  // Runs `code` in the host's environment; a failing assert fails the test with its message.
  ::testing::AssertionResult Lua(const std::string& code) {
    try {
      host->lua()->Run(code, "test");
      return ::testing::AssertionSuccess();
    } catch (const luab::LuaError& e) {
      return ::testing::AssertionFailure() << e.what();
    }
  }
  // The message of the error `code` raises, caught inside Lua.
  std::string LuaError(const std::string& code) {
    host->lua()->Run(
        "local ok, e = pcall(function() " + code + " end)\n__err = (not ok) and tostring(e) or '<no error>'",
        "probe");
    return host->lua()->Get<std::string>("__err").value_or("");
  }

  engine::TestApp app;
  brix::BrixLuaEngine* host = nullptr;
};

// A host already running an entry chunk that does nothing, for tests that drive it from Lua.
class EmptyMainHostTest : public ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    UseLuaChunks({{"Main", "function OnMonoUpdate() end"}});
    StartHost();
  }
};

}  // namespace scripttest
