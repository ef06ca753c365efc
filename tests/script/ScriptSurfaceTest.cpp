// What a script written for the shell finds, run from Lua through the real script host: each
// member's kind (property, method, static), writes that reach the host, the forms chosen for
// date-times and byte arrays, file errors, the sandbox; and a walk over the export list that fails
// on any type or member the binding does not reach under its name with its kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ScriptTestUtil.h"
#include "core/BrixUtils.h"
#include "luabind/Core.h"
#include "platform/LoginAdapters.h"
#include "script/LuaGenConfig.h"
#include "support/LogLines.h"
#include "update/BrixVersionManagerUI.h"

namespace {

// Starts a script host with an empty main loop, a configuration of its own and a record of what
// the binding registered, which the walks over types and members read.
class ScriptSurfaceTest : public scripttest::ScriptHostTest {
 protected:
  void SetUp() override {
    ScriptHostTest::SetUp();
    auto config = std::make_unique<brix::AppConfig>();
    // Region starts as CN so that the script's later write of XX is a visible change. IsChinese
    // still reads false with it, as the first case asserts.
    config->Region = "CN";
    // The configuration is handed over before the host starts, so scripts find it in place; config
    // is empty after the move.
    brix::AppConfig::SetInst(std::move(config));
    UseLuaChunks({{"Main", "function OnMonoUpdate() end"}});
    // The member list below reads the kinds the host's state recorded as it bound them.
    brix::BrixLuaEngine::keepApiReference = true;
    StartHost();
    // The flag is static, so it goes back to false for hosts that other tests start; this host
    // keeps what it has already recorded.
    brix::BrixLuaEngine::keepApiReference = false;
    // The file error cases build their paths from this global: the directory itself, which cannot
    // be read as text, and a file in a subfolder that does not exist.
    host->lua()->Set("dir", app.dataPath());
  }
};

// Some expected values, worked out. Date-times are in UTC+8: timestamp 0 is 8:00 on 1 January
// 1970. Month 13, day 0 of 2024 is the day before 1 January 2025, so 31 December 2024. In the
// broken JSON the first line takes 9 bytes with its line break and the stray brace is the 7th on
// the next, so byte 16. 18446744073709551615 does not fit a signed 64-bit integer and arrives as a
// float. The display length counts a Chinese character as 2: 1 + 1 + 2 + 2 = 6.
TEST_F(ScriptSurfaceTest, KindsValuesAndFormsAsScriptsSeeThem) {
  struct Case {
    const char* what;
    const char* lua;
  } cases[] = {
      {"properties read as values, not functions",
       R"(assert(AppConfig.Inst.IsChinese == false)
          assert(type(BrixLocalSave.PATH) == "string" and BrixLocalSave.PATH:find("_data", 1, true))
          local chain = BrixChain.Inst:Execute(function() end, 100)
          assert(chain.IsEnd == false and chain.index == 0 and chain.time == 0 and #chain.infoList == 1)
          assert(chain.infoList[1].delay == 100 and chain.infoList[1].invoked == false))"},
      {"methods are called",
       R"(assert(BrixResMgr.Inst:IsInited() == true and BrixResMgr.Inst.FromStreamingPath == false)
          assert(BrixAD.Inst:IsInited() == false and BrixAD.Inst.inited == false)
          local chain = BrixChain.Inst:Execute(function() end, 0)
          chain:Stop() assert(chain.IsEnd) chain:Update() assert(chain.index == 0))"},
      {"the live configuration: writes stick",
       R"(AppConfig.Inst.Region = "XX" assert(AppConfig.Inst.Region == "XX")
          assert(AppConfig.ANDROID_FILE_NAME == "AndroidAppConfig.json" and AppConfig.iOS_File_LOAD_NAME == "iOSAppConfig"))"},
      {"the ad service's fields",
       R"(local ad = BrixAD.Inst
          ad.agent.AppId = "app-7" assert(BrixAD.Inst.agent.AppId == "app-7")
          local got ad.StateCallback = function(s) got = s end ad:OnStateCallback(7) assert(got == 7)
          ad.MsgPopupCallback = function(m) got = m end ad.MsgPopupCallback("hi") assert(got == "hi")
          assert(math.type(BrixAD.MainThreadId) == "integer"))"},
      {"the signed-in account",
       R"(GlobalLoginData.OpenID = "open-1" GlobalLoginData.Platform = "TapTap"
          assert(GlobalLoginData.OpenID == "open-1" and GlobalLoginData.PlayerName == ""))"},
      {"the filter's mask",
       R"(BadWordsDetection.Init({"zqxw"})
          assert(BadWordsDetection.Filter("a zq-xw b") == "a **-** b")
          assert(BadWordsDetection.Filter("a zq-xw b", "#") == "a ##-## b")
          assert(BadWordsDetection.Filter("zqxw", "〇") == "〇〇〇〇")
          assert(not pcall(BadWordsDetection.Filter, "zqxw", "##")))"},
      {"display length of nothing",
       R"(assert(BrixUtils.GetContentLength(nil) == 0 and BrixUtils.GetContentLength("ab中文") == 6))"},
      {"Unicode white space",
       R"(assert(LuaInterface.Trim("\u{3000}\u{A0} a b\t\u{2003}\n") == "a b")
          assert(LuaInterface.Trim("\u{3000}") == "" and LuaInterface.Trim("é\u{A0}é") == "é\u{A0}é"))"},
      {"file errors reach the script",
       R"(assert(not pcall(LuaInterface.ReadTextFromPath, dir))
          assert(not pcall(LuaInterface.WriteTextToPath, dir .. "/missing/x.txt", "x"))
          assert(not pcall(LuaInterface.ReadTextFromPath, dir .. "/missing/x.txt")))"},
      {"date-times are tables like os.date('*t')",
       R"(local t = BrixUtils.UnixTimestamp2DateTime(0)
          assert(t.year == 1970 and t.month == 1 and t.day == 1 and t.hour == 8 and t.min == 0 and t.sec == 0)
          assert(t.wday == 5 and t.yday == 1)  -- a Thursday
          assert(BrixUtils.DateTime2UnixTimestamp({year = 1970, month = 1, day = 1, hour = 8}) == 0)
          assert(BrixUtils.DateTime2UnixTimestamp({year = 1970, month = 1, day = 1, hour = 8, sec = 1.75}) == 1)
          local f = BrixUtils.GetFutureDate({year = 2024, month = 1, day = 31, hour = 15, min = 30}, 1)
          assert(f.year == 2024 and f.month == 2 and f.day == 1 and f.hour == 0)
          local n = BrixUtils.GetFutureDate({year = 2024, month = 13, day = 0}, 0)  -- carries as os.time does
          assert(n.year == 2024 and n.month == 12 and n.day == 31)
          assert(BrixUtils.IsWeekend({year = 2024, month = 6, day = 1}) and not BrixUtils.IsWeekend({year = 2024, month = 6, day = 3}))
          assert(BrixUtils.DayOfWeek[1] == "日" and BrixUtils.GetDayOfWeek(6) == "六")
          assert(not pcall(BrixUtils.IsWeekend, {year = 2024}))
          assert(math.type(BrixUtils.NowTimestamp) == "integer")
          for _, far in ipairs({-1e18, 1e18, -62135596800}) do
            local ok, e = pcall(BrixUtils.UnixTimestamp2DateTime, far)
            assert(not ok and e:find("outside the years 1 to 9999", 1, true), e)
          end
          assert(BrixUtils.UnixTimestamp2DateTime(253402200000).year == 9999))"},
      {"language ids outside the table are refused and change nothing",
       R"(LuaInterface.SetSystemLanguage(10) assert(LuaInterface.GetSystemLanguage() == 10)
          for _, set in ipairs({LuaInterface.SetSystemLanguage, LuaInterface.SetNumSystemLanguage}) do
            for _, id in ipairs({999, -1, 44}) do
              local ok, e = pcall(set, id)
              assert(not ok and e:find("outside 0-43", 1, true), e)
            end
          end
          assert(LuaInterface.GetSystemLanguage() == 10 and LuaInterface.GetNumSystemLanguage() == 10))"},
      {"a number is saved as what Lua holds it as",
       R"(BrixLocalSave.Save("vol", 1.0) assert(math.type(BrixLocalSave.LoadDouble("vol")) == "float")
          assert(BrixLocalSave.LoadDouble("vol") == 1.0 and BrixLocalSave.LoadInt("vol") == nil)
          BrixLocalSave.Save("lives", 3) assert(BrixLocalSave.LoadInt("lives") == 3)
          BrixLocalSave.Save("ratio", 0.25) assert(BrixLocalSave.LoadDouble("ratio") == 0.25)
          for _, bad in ipairs({0/0, 1/0, -1/0}) do
            local ok, e = pcall(BrixLocalSave.Save, "bad", bad)
            assert(not ok and e:find("NaN or infinite", 1, true), e)
          end
          assert(not BrixLocalSave.HasKey("bad")))"},
      {"byte arrays are strings",
       R"(BrixLocalSave.SaveRawBytes("\0\1\255") assert(BrixLocalSave.LoadRawBytes() == "\0\1\255")
          BrixLocalSave.WriteBytesToPersistentPath("plain.bin", "\0a\255")
          assert(BrixLocalSave.LoadBytesFromPersistentPath("plain.bin") == "\0a\255")
          assert(BrixLocalSave.LoadBytesFromPersistentPath("no-such.bin") == nil)
          BrixLocalSave.SaveRawStringWithKeyAndFile("text", "other.sav", "pw")
          local before = BrixLocalSave.saveSettings
          BrixLocalSave.saveSettings = SaveSettings.new("pw2") assert(BrixLocalSave.saveSettings ~= before)
          BrixLocalSave.saveSettings = before)"},
      {"a damaged save file is told to the handler",
       R"(local told
          BrixLocalSave.SetDamagedSaveHandler(function(path, keptAs, reason) told = {path, keptAs, reason} end)
          BrixLocalSave.WriteBytesToPersistentPath("_data", "not a save file")
          assert(BrixLocalSave.LoadString("k") == nil)
          assert(told[1] == BrixLocalSave.PATH and told[2]:find("_data.damaged-", 1, true))
          assert(told[3]:find("not a save file", 1, true))
          BrixLocalSave.Save("k", "v") assert(BrixLocalSave.LoadString("k") == "v")
          BrixLocalSave.SetDamagedSaveHandler(nil))"},
      {"event records scripts make, and chain steps they change",
       R"(local p = BrixEventParam.new() assert(p ~= nil)
          BrixEventManager.Inst:SendEventNow(1, p)
          local ran = 0
          local chain = BrixChain.Inst:Execute(function() ran = ran + 1 end, 100)
          chain.infoList[1].delay = 0 assert(chain.infoList[1].delay == 0)
          chain:Update() assert(ran == 1 and chain.infoList[1].invoked)
          chain.infoList = {BrixChainExecuteInfo.new(function() ran = ran + 10 end, 0)}
          chain.index = 0 chain:Update() assert(ran == 11)
          assert(not pcall(function() chain.infoList = {nil, 1} end))
          local agent = BrixAD.Inst.agent agent.AppId = "app-9"
          BrixAD.Inst.agent = agent assert(BrixAD.Inst.agent.AppId == "app-9"))"},
      {"JSON of Lua values",
       R"(assert(BrixUtils.ToJson({b = {1, 2, "x"}, a = 1, c = true}) == '{"a":1,"b":[1,2,"x"],"c":true}')
          assert(BrixUtils.ToJson({}) == "{}" and BrixUtils.ToJson("q") == '"q"')
          local loop = {} loop.self = loop assert(not pcall(BrixUtils.ToJson, loop)))"},
      {"JSON text to Lua values",
       R"lua(local v = BrixUtils.FromJson('{"a": [1, 2.5, "x", null, true], "b": {"c": null}, "n": -7, "u": 18446744073709551615}')
          assert(#v.a == 5 and v.a[1] == 1 and math.type(v.a[1]) == "integer" and v.a[2] == 2.5 and v.a[3] == "x")
          assert(v.a[4] == BrixUtils.JsonNull and v.a[5] == true and v.b.c == BrixUtils.JsonNull and v.n == -7)
          assert(math.type(v.u) == "float" and v.u > 1.8e19)
          assert(BrixUtils.ToJson(v.b) == '{"c":null}' and BrixUtils.ToJson(BrixUtils.FromJson("[]")) == "{}")
          assert(BrixUtils.FromJson('"é"') == "é" and BrixUtils.FromJson("3") == 3)
          local ok, e = pcall(BrixUtils.FromJson, '{"a": 1,\n "b": }')
          assert(not ok and e:find("line 2, column 7", 1, true) and e:find("(byte 16)", 1, true), e)
          ok, e = pcall(BrixUtils.FromJson, string.rep("[", 101) .. string.rep("]", 101))
          assert(not ok and e:find("deeper than 100 levels", 1, true), e)
          assert(#BrixUtils.FromJson(string.rep("[", 100) .. string.rep("]", 100)) == 1)
          assert(not pcall(BrixUtils.FromJson, "") and not pcall(BrixUtils.FromJson, "[1] x")))lua"},
      {"a misspelled member names the closest ones",
       R"lua(local ok, e = pcall(function() return BrixLocalSave.LoadInteger("k") end)
          assert(not ok and e:find("BrixLocalSave has no member 'LoadInteger' (did you mean LoadInt?)", 1, true), e)
          ok, e = pcall(function() return AppConfig.Inst.regoin end)
          assert(not ok and e:find("AppConfig has no member 'regoin' (did you mean Region?)", 1, true), e))lua"},
      {"the sandbox",
       R"(assert(os.execute == nil and io.popen == nil and os.exit == nil and debug.getmetatable == nil)
          assert(io.open and os.time and os.date and os.remove and string.format))"},
  };
  // The cases run in order in one Lua state, so globals and the host's static data carry over from
  // one to the next, while a chunk's locals do not. That is why the byte array case puts
  // saveSettings back and the damaged file case takes its handler off again. A failed case does
  // not stop the loop, and its description tells which one it was.
  for (const Case& c : cases) EXPECT_TRUE(Lua(c.lua)) << c.what;
  // The script's write is read back from C++: the host's own configuration object changed, not a
  // copy held by Lua.
  EXPECT_EQ(brix::AppConfig::Inst()->Region, "XX");
  EXPECT_EQ(brix::GlobalLoginData::OpenID, "open-1");
  // The refused write to missing/x.txt must not have created the folder on its way to failing.
  EXPECT_FALSE(std::filesystem::exists(app.dataPath() + "/missing"));
  // These are static and outlive the test, so they are emptied for whichever test runs next.
  brix::GlobalLoginData::OpenID.clear();
  brix::GlobalLoginData::Platform.clear();
}

// Each script-facing type of the export list with the members its description gives scripts, as
// name:kind (m method, p property, s static function, sp static property, f function at the
// type's path). The widgets and effects come with their own types.
const std::map<std::string, std::string>& ExpectedMembers() {
  // Each text is a list of entries separated by spaces. Neighbouring string literals are joined
  // with nothing between them, so a piece that is followed by another must end in a space, or two
  // entries would run together and neither be found. The map is built on the first call and shared
  // afterwards.
  static const std::map<std::string, std::string> members = {
      {"AppConfig",
       "Inst:sp ASSETS_VERSION:sp FORCE_UPDATE:sp iOS_FILE_NAME:sp ANDROID_FILE_NAME:sp "
       "iOS_File_LOAD_NAME:sp "
       "ANDROID_FILE_LOAD_NAME:sp BundleName:p ChannelName:p ProductName:p CustomKey:p Lang:p VERSION:p "
       "GameIdentifier:p NativePrivacy:p NameAuthentication:p ResRemoteUrl:p Region:p IsChinese:p "
       "IsDevelopmentChannel:m GetMajorVersion:m GetMinorVersion:m WriteConfig:m Init:m"},
      {"BrixResMgr",
       "Inst:sp IsInited:m Init:m ClearAll:m Instantiate:m LoadLuaCode:m FromStreamingPath:p DEBUG_BUNDLE:p"},
      {"BrixChain", "Inst:sp Execute:m StartExecutor:m OnExecutorEnd:m"},
      {"BrixChainExecutor", "Then:m Start:m Stop:m Update:m IsEnd:p time:p index:p infoList:p"},
      {"BrixUtils",
       "NowTimestamp:sp GetNowTimestamp:s GetNowTimestamp13:s UnixTimestamp2DateTime:s "
       "DateTime2UnixTimestamp:s "
       "GetDayOfWeek:s IsWeekend:s DayDiffOfNow:s GetFutureDate:s FromJson:f JsonNull:sp IsiOS:s IsAndroid:s "
       "IsEditor:s "
       "IsRuntimeEditor:s IsChineseRegion:s GetAndroidSha1:s RequestRateApp:s LoadScene:s ToJson:f "
       "SaveStrDataToLocal:s LoadStrDataFromLocal:s GetContentLength:s Keep2Decimal:s GetMD5HashFromFile:s "
       "DirectoryCopy:s DayOfWeek:sp"},
      {"BrixLocalSave",
       "Init:s PATH:sp HasKey:s Remove:s DeleteData:s LoadRawBytes:s SaveRawBytes:s LoadRawString:s "
       "SaveRawString:s SaveRawStringWithKeyAndFile:s SaveRawBytesWithkeyAndFile:s "
       "LoadBytesFromPersistentPath:s WriteBytesToPersistentPath:s saveSettings:sp SetDamagedSaveHandler:s"},
      {"BrixAD",
       "Inst:sp MainThreadId:sp StateCallback:p MsgPopupCallback:p agent:p inited:p Init:m IsInited:m "
       "LoadRewardAd:m IsRewardAdReady:m ShowRewardAd:m OnStateCallback:m"},
      {"BrixVersionManagerUI",
       "OnMsgBoxWithLanKey:m OnMsgBoxWithText:m UpdateState:m HideMsgAndUpdate:m HideMsg:m CloseUI:m"},
      {"GlobalLoginData", "OpenID:sp PlayerName:sp Avatar:sp Platform:sp"},
      {"BadWordsDetection", "Init:s IsExistBadWords:s Filter:s"},
      {"BrixUIManager", "Inst:sp OpenUI:m"},
      {"BrixIntEventParam", "value:p"},
      {"LuaInterface",
       "IsiOS:s IsAndroid:s GetComponent:s AddComponent:s GetComponentInParent:s GetComponentInChildren:s "
       "GetComponentsInChildren:s FindObjectsOfType:s SetOffset:s ScreenPointToLocalPointInRectangle:s "
       "DoMove:s IsNull:s IsNotNull:s ToInt:f Trim:s Replace:s GetMD5WithString:s SaveString:s LoadString:s "
       "RemoveString:s GetReq:s PostReq:s PutReq:s DeleteFile:s MoveFile:s WriteTextToPath:s "
       "ReadTextFromPath:s OpenURL:s GetAndroidSha1:s IsAllowAppTracking:s GetSystemLanguage:s "
       "GetNumSystemLanguage:s SetSystemLanguage:s SetNumSystemLanguage:s"},
      {"SceneObjectLuaBridge",
       "InitWidgets:m GetComponentFromChildObj:m GetSceneObjectFromChildObj:m GetComponentFromSelf:m "
       "Delete:m "
       "DeleteDelay:m"},
      {"TypeTextComponentUtility", "TypeText:s SkipTypeText:s IsTyping:s"},
      {"Engine.ByteColor", "new:constructor r:p g:p b:p a:p ToColor:m FromColor:s"},
      {"Engine.CurveKey", "new:constructor time:p value:p inSlope:p outSlope:p"},
      {"Engine.AnimationCurve", "new:constructor Evaluate:m AddKey:m keys:p EaseInOut:s Linear:s"},
      {"Engine.AnimationClip", "new:constructor length:p Evaluate:m SetCurve:m"},
      {"Engine.AnimationController", "new:constructor AddState:m GetClip:m animationClips:p"},
      {"Engine.ScriptBehaviour", "Add:s onFrame:p onFirstFrame:p onDestroy:p"},
      {"Engine.Math",
       "Clamp:f Lerp:f InverseLerp:f MoveTowards:f SmoothStep:f Repeat:f PingPong:f DeltaAngle:f"},
      {"Engine.Behaviour", "enabled:p StartTask:m StopAllTasks:m"},
      {"Engine.AnimationPlayer", "Play:m runtimeController:p normalizedTime:p"},
  };
  return members;
}

// Turns the short code of a table entry into the kind name the binding records. A code that is not
// in the map comes back unchanged, which is how new:constructor works: its kind is already spelled
// out. A mistyped code therefore also passes through, and shows up as a member not bound as that
// kind.
std::string KindOf(const std::string& code) {
  static const std::map<std::string, std::string> kinds = {
      {"m", "method"}, {"p", "property"}, {"s", "static"}, {"sp", "static property"}, {"f", "function"}};
  auto it = kinds.find(code);
  return it == kinds.end() ? code : it->second;
}

// Works from the lists to the binding in two passes. The first checks that each type present in
// this build is reachable and gathers the names; the second takes each member in the table and
// looks for it in the binding's record. A member that is bound but not in the table does not fail
// here, so a new one is covered once it is added there.
TEST_F(ScriptSurfaceTest, EveryTypeAndMemberOfTheExportListIsReachedWithItsKind) {
  // The record in d.api is there because the fixture had keepApiReference on while the host
  // started; with an empty record the lookups below would find nothing.
  const luab::detail::StateData& d = host->lua()->data();
  std::set<std::string> listed;
  for (const auto* list : {&brix::LuaGenConfig::LuaCallHost(), &brix::LuaGenConfig::ExportedTypes()})
    for (const auto& type : *list) {
      // A type with a text in missing is not in this build and stays out of listed, so a table row
      // for it would fail below.
      if (*type.missing) continue;
      listed.insert(type.name);
      EXPECT_TRUE(Lua(std::string("assert(") + type.name + " ~= nil)")) << type.name << " is not reachable";
    }
  for (const auto& [type, text] : ExpectedMembers()) {
    EXPECT_TRUE(listed.count(type)) << type << " is missing from the export list";
    std::istringstream in(text);
    for (std::string item; in >> item;) {
      // Splits at the first colon: Inst:sp gives the name Inst and the kind static property. Type
      // names with dots are the map's keys and are not split.
      const std::string name = item.substr(0, item.find(':')), kind = KindOf(item.substr(item.find(':') + 1));
      bool found = false;
      for (const auto& e : d.api) {
        // A plain function is recorded without an owner under its full path, such as
        // BrixUtils.ToJson; the others are recorded with the type as owner and the bare name. The
        // owner must be the type itself, so a member recorded under a base class does not count
        // for the derived one.
        const bool owned = kind == "function" ? e.owner.empty() && e.name == type + "." + name
                                              : e.owner == type && e.name == name;
        // One record with the right owner, name and kind is enough; others that share the name but
        // differ in kind do no harm.
        found = found || (owned && e.kind == kind);
      }
      EXPECT_TRUE(found) << type << "." << name << " is not bound as a " << kind;
      // Statics, functions and methods are reached through the type's table under their names;
      // a static property is read there (it may be nil).
      if (kind == "static property") {
        // Reading is the whole test here: an unknown member raises an error, as the misspelling
        // case shows, while a known one that holds nil passes.
        EXPECT_TRUE(Lua("local _ = " + type + "." + name)) << type << "." << name;
      } else if (kind != "property") {
        // Constructors are checked here too, as the type's new. Plain properties are left out
        // because reading one takes an instance.
        EXPECT_TRUE(Lua("assert(" + type + "." + name + " ~= nil)")) << type << "." << name;
      }
    }
  }
}

// The update screen's events can come from scripts with any parameter record: one of the wrong
// type is ignored with a warning, never read as the record the update process sends.
TEST_F(ScriptSurfaceTest, TheUpdateScreenIgnoresAScriptsEventOfTheWrongRecord) {
  auto* root = engine::SceneObject::Create("UpdateScreen");
  auto* ui = root->AddComponent<brix::BrixVersionManagerUI>();
  // The screen gets a label to write to, whose text would show that an event had been acted on.
  ui->mStateText = engine::SceneObject::Create("State", root)->AddComponent<engine::TextLabel>();
  ui->mStateText->text = "before";
  app.Step();
  testsupport::LogLines log;
  // Each of the four ids is sent with the base record, with an integer record and with none at
  // all. None of these is the record the screen expects, so 4 * 3 = 12 warnings follow.
  EXPECT_TRUE(Lua(R"(for _, id in ipairs({1004, 1005, 1007, 1009}) do
                       BrixEventManager.Inst:SendEventNow(id, BrixEventParam.new())
                       BrixEventManager.Inst:SendEventNow(id, BrixIntEventParam.new(7))
                       BrixEventManager.Inst:SendEventNow(id)
                     end)"));
  app.Step();
  // Unchanged text shows that no event reached the label; the exact count below shows that each
  // was warned about and that nothing else was.
  EXPECT_EQ(ui->mStateText->text, "before");
  EXPECT_EQ(log.At(engine::LogLevel::Warning).size(), 12u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                      "BrixVersionManagerUI: event 1004 came without its parameter record; ignored"));
}

// Every type a member takes or gives (properties, parameters, results) is one scripts can name:
// a value form of the binding, a registered class or a registered enumeration. An engine type
// that nothing registered would otherwise fail only when a script first reads such a member.
TEST_F(ScriptSurfaceTest, EveryTypeAMemberTakesOrGivesIsRegistered) {
  const luab::detail::StateData& d = host->lua()->data();
  // The names the binding gives to value forms, which have no registered class or enumeration
  // behind them. The paths of the registered classes and enumerations are added next, so a type is
  // known by its full path.
  std::set<std::string> known = {"boolean",  "integer", "number",   "string",       "bytes",
                                 "function", "any",     "DateTime", "lightuserdata"};
  for (const auto& c : d.classes) known.insert(c->path);
  for (const auto& [key, e] : d.enums) known.insert(e.path);
  // Reduces a type's text to the names in it and looks each one up. Which name was a parameter, a
  // result or a list's element is lost, which does not matter here: a name has to be known
  // wherever it stands.
  auto check = [&](const luab::detail::ApiEntry& e, std::string type) {
    // "{T}" is a list, "T?" may be nil, "A, B" several results, "fun(A, B): R" a callback.
    std::string bare;
    // Worked through: fun(integer, {Engine.Image}?): string loses fun( and the marks for list and
    // nil, and the closing parenthesis and the colon become commas. What is left is integer,
    // Engine.Image,, string, which splits into three names and one empty part.
    for (size_t i = 0; i < type.size(); ++i) {
      if (type.compare(i, 4, "fun(") == 0) i += 4;
      const char c = type[i];
      if (c == ')' || c == ':')
        bare += ',';
      else if (c != '{' && c != '}' && c != '?')
        bare += c;
    }
    std::istringstream in(bare);
    for (std::string part; std::getline(in, part, ',');) {
      // Drops the blank after a comma. For a part made of blanks alone find_first_not_of gives
      // npos, so erase clears the part and the next line skips it.
      part.erase(0, part.find_first_not_of(' '));
      if (part.empty()) continue;
      EXPECT_TRUE(known.count(part)) << e.owner << "." << e.name << " uses " << part
                                     << ", which this state has not registered";
    }
  };
  size_t checked = 0;
  for (const auto& e : d.api)
    for (const auto& sig : e.signatures) {
      // A signature may come without a result, so it is tested before the call. Results and
      // parameters are held as functions that take the state's data and give the type's text.
      if (sig.result) check(e, sig.result(d)), ++checked;
      for (auto p : sig.params) check(e, p(d)), ++checked;
    }
  // Guards against passing on nothing: with an empty record the loops would not run and no check
  // could fail.
  EXPECT_GT(checked, 500u);
}

}  // namespace
