// The bridge functions as scripts call them: lookups by kind id, layout, values, saves, files,
// requests against a real server on 127.0.0.1, and device questions.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptTestUtil.h"
#include "config/CurrentLanguage.h"
#include "engine/Files.h"
#include "engine/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "save/BrixLocalSave.h"
#include "support/TestHttpServer.h"

using testsupport::HttpReply;
using testsupport::HttpRequestRecord;
using testsupport::RunUntilNet;
using testsupport::TestHttpServer;

namespace {

// The Main chunk does nothing per frame, so whatever a test observes comes from the Lua text it
// runs itself.
class LuaInterfaceTest : public scripttest::ScriptHostTest {
 protected:
  // The order matters: the base set-up runs first, and the chunks are registered before StartHost
  // so that Main is there when the host starts.
  void SetUp() override {
    ScriptHostTest::SetUp();
    UseLuaChunks({{"Main", "function OnMonoUpdate() end"}});
    StartHost();
  }
};

// The tree is Root with an Image (11), Mid, then Leaf with a Text (7). Lookups take either a scene
// object or a component as their starting point, and the two differ once Root is inactive: from
// leaf the Image on Root is found, from label it is not. A known kind without matches gives an
// empty table from the plural lookups, while the single ones give nil.
TEST_F(LuaInterfaceTest, LookupsByKindIdFollowActiveFlagsAsDocumented) {
  EXPECT_TRUE(Lua(R"lua(
    local root = Engine.SceneObject.new("Root")
    local mid = Engine.SceneObject.new("Mid", root)
    local leaf = Engine.SceneObject.new("Leaf", mid)
    local img = LuaInterface.AddComponent(root, ComponentType.Image)
    local label = LuaInterface.AddComponent(leaf, ComponentType.Text)
    assert(LuaInterface.GetComponent(root, 11) == img and LuaInterface.GetComponent(img, 11) == img)
    assert(LuaInterface.GetComponent(leaf, 11) == nil)
    root:SetActive(false)
    -- From a scene object inactive ancestors count; from a component only active ones.
    assert(LuaInterface.GetComponentInParent(leaf, 11) == img)
    assert(LuaInterface.GetComponentInParent(label, 11) == nil)
    assert(LuaInterface.GetComponentInChildren(root, 7) == label)
    assert(LuaInterface.GetComponentInChildren(img, 7) == label)
    local labels = LuaInterface.GetComponentsInChildren(root, ComponentType.Text)
    assert(#labels == 1 and labels[1] == label)
    assert(#LuaInterface.GetComponentsInChildren(img, ComponentType.Button) == 0)
    local found = LuaInterface.FindObjectsOfType(ComponentType.Text)
    assert(#found == 1 and found[1] == label)
    assert(#LuaInterface.FindObjectsOfType(ComponentType.Button) == 0)
  )lua"));
  // A nil starting point is a script error and not a nil result, so a script can tell a bad
  // argument from a component that isn't there.
  EXPECT_NE(LuaError("LuaInterface.GetComponentInParent(nil, 7)").find("nil or destroyed"),
            std::string::npos);
}

// SetOffset takes left, right, top, bottom. With 10, 20, 30, 40 the lower corner becomes (left,
// bottom) = (10, 40) and the upper one (-right, -top) = (-20, -30), since the upper offsets point
// inwards. The rectangle's own position, used as a screen point, maps to local (0, 0). rect is a
// global because the check after the move runs in another chunk.
TEST_F(LuaInterfaceTest, LayoutOffsetsScreenPointsAndMoves) {
  ASSERT_TRUE(Lua(R"lua(
    local parent = Engine.SceneObject.new("Parent")
    LuaInterface.AddComponent(parent, ComponentType.LayoutRect)
    local child = Engine.SceneObject.new("Child", parent)
    rect = LuaInterface.AddComponent(child, ComponentType.LayoutRect)
    LuaInterface.SetOffset(rect, 10, 20, 30, 40)
    assert(rect.offsetMin == Engine.Vector2.new(10, 40), tostring(rect.offsetMin))
    assert(rect.offsetMax == Engine.Vector2.new(-20, -30), tostring(rect.offsetMax))
    local local_ = LuaInterface.ScreenPointToLocalPointInRectangle(rect, rect.position and Engine.Vector2.new(rect.position.x, rect.position.y), nil)
    assert(math.abs(local_.x) < 1e-3 and math.abs(local_.y) < 1e-3)
    LuaInterface.DoMove(rect, Engine.Vector3.new(100, 50, 0), 1)
  )lua"));
  // The move takes 1 second; stepping 1.2 gets past its end, so the position is compared with the
  // target and not with a point on the way.
  app.StepSeconds(1.2);
  EXPECT_TRUE(
      Lua("local p = rect.position assert(math.abs(p.x - 100) < 1e-3 and math.abs(p.y - 50) < 1e-3, "
          "tostring(p))"));
}

// ToInt turns enum values into their numbers, Image into 11, and gives 0 for whatever else is
// tried here, even the numeric string "11". Replace gives nil for empty or nil text instead of an
// empty string. The digests are lower-case hex over the UTF-8 bytes of the text.
TEST_F(LuaInterfaceTest, ValueHelpers) {
  EXPECT_TRUE(Lua(R"lua(
    assert(LuaInterface.IsAndroid() and not LuaInterface.IsiOS())
    assert(LuaInterface.Trim("  a b \t\n") == "a b" and LuaInterface.Trim(" \t ") == "")
    assert(LuaInterface.Replace("a-b-c", "-", "+") == "a+b+c")
    assert(LuaInterface.Replace("", "a", "b") == nil and LuaInterface.Replace(nil, "a", "b") == nil)
    assert(LuaInterface.ToInt(ComponentType.Image) == 11 and LuaInterface.ToInt(LuaInterface.GetSystemLanguage()) == 10)
    assert(LuaInterface.ToInt("11") == 0 and LuaInterface.ToInt(nil) == 0 and LuaInterface.ToInt({}) == 0)
    local md5 = {
      [""] = "d41d8cd98f00b204e9800998ecf8427e",
      ["abc"] = "900150983cd24fb0d6963f7d28e17f72",
      ["中文"] = "a7bac2239fcdcb3a067903d8077c4a07",
    }
    for text, digest in pairs(md5) do assert(LuaInterface.GetMD5WithString(text) == digest, text) end
  )lua"));
  // An empty search text raises an error, unlike an empty subject, which just gives nil.
  EXPECT_NE(LuaError("LuaInterface.Replace('abc', '', 'x')").find("empty"), std::string::npos);
}

TEST_F(LuaInterfaceTest, TheLanguageFunctionsReachTheCurrentLanguage) {
  // The current language is remembered in static state, so it is dropped before the test and again
  // at its end; otherwise a value from one test could show up in another.
  brix::CurrentLanguage::Forget();
  EXPECT_TRUE(Lua(R"lua(
    LuaInterface.SetNumSystemLanguage(40)
    assert(LuaInterface.GetNumSystemLanguage() == 40 and LuaInterface.GetSystemLanguage() == 40)
    LuaInterface.SetSystemLanguage(22)
    assert(LuaInterface.GetNumSystemLanguage() == 22)
  )lua"));
  EXPECT_EQ(engine::Prefs::GetInt(brix::CurrentLanguage::kPrefKey), 22);
  // Dropping the remembered value makes Get go back to the stored preference: the script saved 22,
  // and 22 comes back as Japanese.
  brix::CurrentLanguage::Forget();
  EXPECT_EQ(brix::CurrentLanguage::Get(), engine::LanguageId::Japanese);
  brix::CurrentLanguage::Forget();
}

TEST_F(LuaInterfaceTest, StringsSavedLoadedAndRemoved) {
  EXPECT_TRUE(Lua(R"lua(
    assert(LuaInterface.LoadString("name") == nil)
    LuaInterface.SaveString("name", "玩家 one")
    assert(LuaInterface.LoadString("name") == "玩家 one")
    LuaInterface.RemoveString("name")
    assert(LuaInterface.LoadString("name") == nil)
    LuaInterface.SaveString("kept", "")
  )lua"));
  // The script saved an empty string, and the C++ side reads it under the same key, so both go
  // through one store.
  EXPECT_EQ(brix::BrixLocalSave::Load<std::string>("kept"), "");
  EXPECT_TRUE(std::filesystem::exists(brix::BrixLocalSave::PATH()));
}

TEST_F(LuaInterfaceTest, FilesReadWrittenMovedAndDeleted) {
  // dir becomes a Lua global, which lets the chunk build its paths inside the app's data folder.
  host->lua()->Set("dir", app.dataPath());
  // After the first move a is gone and b holds the text, so reading a and moving it again must
  // both raise errors. Deleting is the tolerant one: the second DeleteFile finds no file and still
  // returns normally.
  EXPECT_TRUE(Lua(R"lua(
    local a, b = dir .. "/a.txt", dir .. "/b.txt"
    LuaInterface.WriteTextToPath(a, "text ✓")
    assert(LuaInterface.ReadTextFromPath(a) == "text ✓")
    LuaInterface.MoveFile(a, b)
    assert(LuaInterface.ReadTextFromPath(b) == "text ✓")
    assert(not pcall(LuaInterface.ReadTextFromPath, a))
    assert(not pcall(LuaInterface.MoveFile, a, b))
    LuaInterface.DeleteFile(b)
    LuaInterface.DeleteFile(b)  -- missing: nothing
    assert(not pcall(LuaInterface.ReadTextFromPath, b))
  )lua"));
}

TEST_F(LuaInterfaceTest, RequestsCallBackWithTheTextOrNil) {
  TestHttpServer server;
  server.Reply("GET", "/get", {200, "{\"ok\":1}", "application/json"});
  // The handler echoes the body it received, which shows how each request function encodes what
  // the script gave it.
  server.On("POST", "/post", [](const HttpRequestRecord& r) { return HttpReply{200, "posted " + r.body}; });
  server.Reply("GET", "/missing", {404, "no"});
  host->lua()->Set("base", server.Url(""));
  // The callbacks run later, while the app is being stepped. For the 404 the script stores the
  // result of t == nil, because assigning nil itself would leave the key absent and the wait below
  // could not tell an answer from no answer.
  ASSERT_TRUE(Lua(R"lua(
    answers = {}
    LuaInterface.GetReq(base .. "/get", function(t) answers.get = t end)
    LuaInterface.PostReq(base .. "/post", '{"a":1}', function(t) answers.post = t end)
    LuaInterface.PutReq(base .. "/post", '{"a":1}', function(t) answers.put = t end)
    LuaInterface.GetReq(base .. "/missing", function(t) answers.missing = t == nil end)
  )lua"));
  ASSERT_TRUE(RunUntilNet(app, [&] { return host->GetValue<bool>("answers.missing").has_value(); }));
  // The replies may come in any order, so this waits until all three texts are there before one is
  // compared.
  ASSERT_TRUE(RunUntilNet(app, [&] {
    return host->GetValue<std::string>("answers.get") && host->GetValue<std::string>("answers.post") &&
           host->GetValue<std::string>("answers.put");
  }));
  EXPECT_EQ(host->GetValue<std::string>("answers.get"), "{\"ok\":1}");
  // PostReq percent-encodes the body: { becomes %7b, the quotes %22, the colon %3a and } becomes
  // %7d, while a and 1 stay as they are. PutReq's body reaches the same POST handler unencoded.
  EXPECT_EQ(host->GetValue<std::string>("answers.post"), "posted %7b%22a%22%3a1%7d");
  EXPECT_EQ(host->GetValue<std::string>("answers.put"), "posted {\"a\":1}");
  EXPECT_EQ(host->GetValue<bool>("answers.missing"), true);
}

TEST_F(LuaInterfaceTest, DeviceQuestions) {
  EXPECT_TRUE(Lua(R"lua(
    assert(LuaInterface.IsAllowAppTracking() == false)
    assert(type(LuaInterface.GetAndroidSha1()) == "string")
    LuaInterface.OpenURL("https://example.com/store")
  )lua"));
  // The test device records the address it is asked to open, and the list must hold exactly this
  // one entry.
  EXPECT_EQ(engine::device().openedUrls, std::vector<std::string>{"https://example.com/store"});
}

}  // namespace
