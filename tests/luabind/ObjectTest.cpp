// Engine objects seen from Lua: one userdata per object, its most derived registered class, the
// null test once destroyed and the error when calling into it.
#include <gtest/gtest.h>

#include "LuaTestUtil.h"
#include "engine/App.h"
#include "engine/SceneObject.h"
#include "engine/TestApp.h"

using luabtest::LuaErrorOf;
using luabtest::RunLua;

namespace {

// A component that only this test registers, so its own members and the ones it inherits from
// Behaviour can both be reached from Lua. The C++ side keeps a pointer to the same instance and
// checks what the scripts changed.
class Probe : public engine::Behaviour {
 public:
  int hits = 0;
  // Returns the new total, not n: on a fresh probe Hit(2) gives 2, and a further Hit(1) would give
  // 3.
  int Hit(int n) { return hits += n; }
  std::string OwnerName() const { return sceneObject()->name(); }
};

bool TakesNull(engine::SceneObject* o) { return o == nullptr; }
std::string NameOf(const engine::SceneObject& o) { return o.name(); }
bool HoldsLive(const engine::Ref<engine::SceneObject>& r) { return static_cast<bool>(r); }

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    luab::Class<Probe>(lua, "Probe", "A test behaviour.")
        .Base<engine::Behaviour>()
        .Property("hits", &Probe::hits, "Hits so far.")
        .Method("Hit", &Probe::Hit, "Adds n hits.")
        .Method("OwnerName", &Probe::OwnerName, "Its object's name.");
    luab::Function(lua, "TakesNull", &TakesNull, "Whether the argument reads as null.");
    luab::Function(lua, "NameOf", &NameOf, "The object's name; it must be alive.");
    luab::Function(lua, "HoldsLive", &HoldsLive, "Whether the Ref holds a live object.");
    // The declared return type is plain Component, but SetUp adds the Probe last, so back() is
    // that Probe. The script can then check that the pushed value offers Hit, which the static
    // type lacks.
    luab::Function(
        lua, "FirstComponent",
        [](engine::SceneObject* o) -> engine::Component* { return o->components().back().get(); },
        "The last component, as a plain Component.");
    obj = engine::SceneObject::Create("Hero");
    probe = obj->AddComponent<Probe>();
    lua.Set("obj", obj);
    lua.Set("probe", probe);
  }
  // Members are destroyed in reverse order, so the Lua state goes before the app whose objects its
  // userdata refer to.
  engine::TestApp app;
  luab::State lua;
  engine::SceneObject* obj = nullptr;
  Probe* probe = nullptr;
};

TEST_F(ObjectTest, ObjectsKeepIdentityAndDynamicClass) {
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(probe:Hit(2) == 2 and probe.hits == 2)
    assert(probe.sceneObject == obj and probe:OwnerName() == "Hero")   -- the base's property
    assert(probe.enabled == true); probe.enabled = false; assert(not probe.enabled)
    assert(FirstComponent(obj) == probe and FirstComponent(obj).Hit)    -- pushed as a Probe
    local child = Engine.SceneObject.new("Child", obj)
    assert(obj:Find("Child") == child and child.parent == obj and obj.childCount == 1)
    assert(not Engine.IsNull(obj) and Engine.IsNull(nil) and not TakesNull(obj))
    assert(NameOf(obj) == "Hero" and HoldsLive(obj) and not HoldsLive(nil))
    obj.name = "Renamed"
  )lua"));
  EXPECT_EQ(obj->name(), "Renamed");
  EXPECT_FALSE(probe->enabled());
}

TEST_F(ObjectTest, DestroyedObjectsPassTheNullTestAndRefuseCalls) {
  ASSERT_TRUE(RunLua(lua, "assert(obj.name == 'Hero')"));  // a property read the index remembers
  // The globals obj and probe still hold their userdata after this. Only the engine side goes
  // away, once the frame below has run.
  engine::App::Current().Destroy(obj);
  app.Step();
  EXPECT_TRUE(RunLua(lua, R"lua(
    assert(Engine.IsNull(obj) and Engine.IsNull(probe))
    assert(TakesNull(obj))                     -- a T* parameter reads a destroyed object as null
    assert(not HoldsLive(obj))
    assert(tostring(obj) == "SceneObject (destroyed)")
  )lua"));
  EXPECT_NE(LuaErrorOf(lua, "NameOf(obj)")
                .find("bad argument #1 to 'NameOf' (attempt to use a destroyed SceneObject)"),
            std::string::npos);
  // The probe was never destroyed by itself. It went with its owner, and the message names the
  // registered class and the member that was looked up.
  EXPECT_NE(LuaErrorOf(lua, "probe:Hit(1)").find("attempt to use a destroyed Probe (member Hit)"),
            std::string::npos);
  // The same property was read successfully before the destruction, so this also shows that a
  // remembered lookup does not skip the liveness check.
  EXPECT_NE(
      LuaErrorOf(lua, "local n = obj.name").find("attempt to use a destroyed SceneObject (member name)"),
      std::string::npos);
  EXPECT_NE(LuaErrorOf(lua, "obj:SetActive(false)")
                .find("attempt to use a destroyed SceneObject (member SetActive)"),
            std::string::npos);
}

// Dropping both globals leaves the userdata unreferenced, and the full collection may then free
// them. The C++ probe must survive with its state: the hit counted afterwards is visible when the
// same pointer is pushed again.
TEST_F(ObjectTest, GarbageCollectedUserdataLeavesTheObjectAlone) {
  lua.Run("obj = nil; probe = nil", "drop");
  lua.FullGC();
  EXPECT_EQ(probe->Hit(1), 1);  // Lua held only a weak handle
  lua.Set("again", probe);
  EXPECT_TRUE(RunLua(lua, "assert(again.hits == 1)"));
}

}  // namespace
