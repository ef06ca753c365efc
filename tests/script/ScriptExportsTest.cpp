// What scripts see: the export list's types as globals, the shell services the game's scripts
// use, component kinds by id, callbacks handed to the host and destroyed objects.
#include <gtest/gtest.h>

#include <tuple>

#include "ScriptTestUtil.h"
#include "engine/App.h"
#include "engine/input/PointerEvent.h"
#include "engine/ui/Image.h"
#include "script/LuaGenConfig.h"
#include "script/SceneObjectLuaBridge.h"
#include "script/ScriptExports.h"

using brix::LuaGenConfig;

namespace {

// Takes a std::function type apart to reach its parameter types. The primary template has no
// definition, so a type that is not a std::function fails to compile.
template <class F>
struct Signature;
// Decaying drops const and references: a parameter of type const std::string& becomes std::string,
// which a tuple can hold and value-initialise without anything to refer to.
template <class R, class... A>
struct Signature<std::function<R(A...)>> {
  using Args = std::tuple<std::decay_t<A>...>;
};

class ScriptExportsTest : public scripttest::ScriptHostTest {
 protected:
  // Turns the script function Any into a callback of F's signature and calls it (a frame task
  // runs its first step when it starts).
  template <class F>
  void CallWithDefaults(const F&) {
    F fn = host->lua()->Get<F>("Any").value();
    // Calling a callback that returns a task is not enough to run it, so the host has to start the
    // task for the script function to be counted. Other callbacks are called with
    // value-initialised arguments, such as zeros, null pointers and empty strings.
    if constexpr (std::is_same_v<F, std::function<engine::Task()>>)
      host->StartTask(fn());
    else
      std::apply(fn, typename Signature<F>::Args{});
  }

  void SetUp() override {
    ScriptHostTest::SetUp();
    // The chunks are set before the host starts, so that it finds this Main, whose empty
    // OnMonoUpdate leaves the tests to drive everything themselves.
    UseLuaChunks({{"Main", "function OnMonoUpdate() end"}});
    StartHost();
  }
};

TEST_F(ScriptExportsTest, EveryListedTypeThisBuildHasIsAGlobalOfItsName) {
  const auto& registrars = brix::ScriptRegistrars();
  for (const auto* list : {&LuaGenConfig::LuaCallHost(), &LuaGenConfig::ExportedTypes()})
    for (const auto& type : *list) {
      // An empty text in missing means the type is there; any other text marks it as not built.
      if (*type.missing) continue;
      EXPECT_TRUE(registrars.count(type.name)) << type.name << " has no registration";
      EXPECT_TRUE(Lua(std::string("assert(") + type.name + " ~= nil)")) << type.name;
    }
  // Types not built yet are listed and skipped.
  for (const auto* list : {&LuaGenConfig::LuaCallHost(), &LuaGenConfig::ExportedTypes()})
    for (const auto& type : *list) {
      const std::string name = type.name;
      // A name with a space or parentheses does not read as a plain Lua name that could be
      // compared with nil, so it is left out.
      if (*type.missing && name.find_first_of(" ()") == std::string::npos) {
        EXPECT_TRUE(Lua("assert(" + name + " == nil)")) << name;
      }
    }
}

TEST_F(ScriptExportsTest, ScriptsReachTheShellServicesTheGameUses) {
  brix::AppConfig::ASSETS_VERSION = "1.0.3";
  auto config = std::make_unique<brix::AppConfig>();
  config->ChannelName = "GooglePlay";
  config->VERSION = "2.5.1";
  brix::AppConfig::SetInst(std::move(config));
  engine::device().systemLanguage = engine::LanguageId::Japanese;
  // The values set above come back in script form: version 2.5.1 gives major version 2, and a
  // Region that was not set reads as nil. An unknown text key comes back with the prefix _EPY_
  // instead of raising an error, and (1, 2, 3) + (1, 1, 1) gives z = 4.
  EXPECT_TRUE(Lua(R"lua(
    assert(LuaInterface.GetSystemLanguage() == 22)
    assert(AppConfig.ASSETS_VERSION == "1.0.3" and AppConfig.FORCE_UPDATE == false)
    local cfg = AppConfig.Inst
    assert(cfg.ChannelName == "GooglePlay" and cfg.Region == nil and cfg:GetMajorVersion() == 2)
    assert(not cfg:IsDevelopmentChannel())

    local panel = BrixResMgr.Inst:Instantiate("UI/Panel")
    assert(panel.name == "Panel" and panel:Find("Title").name == "Title")
    local title = LuaInterface.GetComponent(panel:Find("Title"), ComponentType.Text)
    assert(title.text == "Hello")
    title.text = "Changed"; assert(title.text == "Changed")
    panel:SetActive(false); assert(not panel.activeSelf)

    local screen = BrixUIManager.Inst:OpenUI("UI/Panel")
    assert(screen ~= panel and screen.name == "Panel")
    assert(LuaInterface.GetComponentInChildren(screen, ComponentType.Text).text == "Hello")

    assert(BrixGameConfig.Inst:GetGameLanguageText("no_such_key", 22) == "_EPY_no_such_key")
    assert(not BadWordsDetection.IsExistBadWords("hello"))
    BrixEventManager.Inst:SendEvent(1001)
    BrixEventManager.Inst:SendEvent(1002, BrixIntEventParam.new(7))
    local v = Engine.Vector3.new(1, 2, 3) + Engine.Vector3.one
    assert(v.z == 4 and Engine.Vector2.new(1, 2).y == 2 and Engine.Color.new(1, 0, 0).a == 1)
    Engine.Log.Info("from a script")
  )lua"));
  EXPECT_NE(LuaError("BrixResMgr.Inst:Instantiate('UI/Missing')").find("UI/Missing"), std::string::npos);
}

TEST_F(ScriptExportsTest, ComponentKindsByEnumeratorAndId) {
  // An id that leads to no component answers nil in all four calls and raises no error; 99 lies
  // beyond the highest id, 38. Graphic is a base kind, so looking it up finds the panel's Image,
  // the same object as id 11.
  EXPECT_TRUE(Lua(R"lua(
    assert(ComponentType.Text == 7 and ComponentType.Button == 10 and ComponentType.Image == 11)
    assert(ComponentType.LayoutRect == 1 and ComponentType.SceneObjectLuaBridge == 22)
    assert(ComponentType.UITextGradient == 28 and ComponentType.IconAnimator == 38)
    local panel = BrixResMgr.Inst:Instantiate("UI/Panel")
    assert(LuaInterface.GetComponent(panel, 11) ~= nil)
    for _, id in ipairs({28, 31, 35, 99}) do
      assert(LuaInterface.GetComponent(panel, id) == nil, id)
      assert(LuaInterface.AddComponent(panel, id) == nil, id)
      assert(LuaInterface.FindObjectsOfType(id) == nil, id)
      assert(LuaInterface.GetComponentsInChildren(panel, id) == nil, id)
    end
    assert(LuaInterface.GetComponent(panel, ComponentType.Graphic) == LuaInterface.GetComponent(panel, 11))
    local rect = LuaInterface.GetComponent(panel, ComponentType.LayoutRect)
    assert(rect == panel.transform)
  )lua"));
}

TEST_F(ScriptExportsTest, ScriptFunctionsBecomeTheHostsCallbacks) {
  ASSERT_TRUE(Lua(R"lua(
    steps = {}
    BrixChain.Inst:Execute(function() steps[#steps + 1] = "a" end, 0)
      :Then(function() steps[#steps + 1] = "b" end, 0.5)
      :Then(function() steps[#steps + 1] = "c" end, 0)
      :Start()
  )lua"));
  // One second covers the 0.5 second delay given with b. The joined text checks both the order and
  // that each step ran once.
  app.StepSeconds(1);
  EXPECT_TRUE(Lua("assert(table.concat(steps) == 'abc', table.concat(steps))"));

  // Every callback signature of the export list takes a script function.
  ASSERT_TRUE(Lua("seen = 0 function Any(...) seen = seen + 1 return 2.5 end"));
  // The default-made tuple holds empty functions that serve for their types alone. The fold calls
  // CallWithDefaults once per signature, so seen must end up equal to the size of the tuple.
  std::apply([&](auto... proto) { (CallWithDefaults(proto), ...); }, LuaGenConfig::HostCallLua{});
  EXPECT_EQ(host->GetValue<int>("seen"), static_cast<int>(std::tuple_size_v<LuaGenConfig::HostCallLua>));
}

TEST_F(ScriptExportsTest, DestroyedObjectsTestNullAndRefuseUse) {
  ASSERT_TRUE(Lua(R"lua(
    panel = BrixResMgr.Inst:Instantiate("UI/Panel")
    image = LuaInterface.GetComponent(panel, ComponentType.Image)
    assert(LuaInterface.IsNotNull(panel) and not LuaInterface.IsNull(image))
    panel:Destroy()
  )lua"));
  // A frame passes before the checks, so that the destruction is complete. panel and image are
  // globals and still hold their references, which must now count as null; image is a component
  // that went with its object.
  app.Step(1);
  EXPECT_TRUE(Lua(R"lua(
    assert(LuaInterface.IsNull(panel) and LuaInterface.IsNull(image) and Engine.IsNull(panel))
    assert(LuaInterface.IsNull(nil) and not LuaInterface.IsNotNull(nil))
  )lua"));
  EXPECT_NE(LuaError("local n = panel.name").find("attempt to use a destroyed"), std::string::npos);
  EXPECT_NE(LuaError("LuaInterface.GetComponent(panel, 11)").find("nil or destroyed"), std::string::npos);
}

TEST_F(ScriptExportsTest, BlackListedMembersAreNotBound) {
  EXPECT_TRUE(LuaGenConfig::IsBlackListed("SceneObjectLuaBridge", "Links"));
  ASSERT_TRUE(Lua("bridge = Engine.SceneObject.new('Screen')"));
  auto* so = host->lua()->Get<engine::SceneObject*>("bridge").value();
  so->AddComponent<brix::SceneObjectLuaBridge>();
  EXPECT_TRUE(Lua("b = LuaInterface.GetComponent(bridge, ComponentType.SceneObjectLuaBridge) assert(b)"));
  // Reading an unbound member raises an error, hence the pcall; the second half shows that the
  // type itself is bound and has another member.
  EXPECT_TRUE(Lua("assert(not pcall(function() return b.Links end) and b.GetComponentFromSelf ~= nil)"));
  EXPECT_EQ(host->lua()->ApiReference().find("Links"), std::string::npos);
}

}  // namespace
