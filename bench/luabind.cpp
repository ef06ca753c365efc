// The binding layer against hand-written Lua C API code doing the same work, in one run:
// a script calling a bound C++ method, a script reading a bound property, and C++ calling a
// Lua function through the callback wrapper. The hand-written side holds the object the same
// way (a userdata with an engine::Ref, its type checked on every call as the binding checks it) and takes the
// same traceback on a callback's error, so the difference is the binding's own overhead.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <lua.hpp>
#include <new>

#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "luabind/Bind.h"

namespace {

constexpr int kLoop = 1000;

class Target : public engine::Behaviour {
 public:
  int value = 7;
  __attribute__((noinline)) int Add(int n) { return value += n; }
};

// ---- the hand-written binding ----

// The same check as the binding's: a userdata that is large enough, carries the box tag and
// names the expected class (no registry lookup by name).
constexpr uint32_t kHandMagic = 0x68616E64;  // "hand"
constexpr char kHandClass = 0;
constexpr const char* kHandMeta = "bench.Target";
struct HandBox {
  uint32_t magic = kHandMagic;
  const void* cls = &kHandClass;
  engine::Ref<Target> ref;
};

Target* HandCheck(lua_State* L) {
  // A full userdata: an address and a length (a light one has length 0).
  auto* b = static_cast<HandBox*>(lua_touserdata(L, 1));
  if (b && (lua_rawlen(L, 1) < sizeof(HandBox) || b->magic != kHandMagic || b->cls != &kHandClass))
    b = nullptr;
  if (!b) luaL_typeerror(L, 1, "Target");
  Target* t = b->ref.get();
  if (!t) luaL_error(L, "attempt to use a destroyed Target");
  return t;
}
int HandAdd(lua_State* L) {
  Target* t = HandCheck(L);
  lua_pushinteger(L, t->Add(static_cast<int>(luaL_checkinteger(L, 2))));
  return 1;
}
int HandIndex(lua_State* L) {
  const char* key = lua_tostring(L, 2);
  if (key && std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, HandCheck(L)->value);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}
int HandGc(lua_State* L) {
  static_cast<HandBox*>(lua_touserdata(L, 1))->~HandBox();
  return 0;
}
void PushHand(lua_State* L, Target* t) {
  new (lua_newuserdatauv(L, sizeof(HandBox), 0)) HandBox{kHandMagic, &kHandClass, engine::Ref<Target>(t)};
  if (luaL_newmetatable(L, kHandMeta)) {
    lua_newtable(L);
    lua_pushcfunction(L, &HandAdd);
    lua_setfield(L, -2, "Add");
    lua_pushcclosure(L, &HandIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &HandGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
}
int HandTraceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

struct Fixture {
  engine::TestApp app;
  luab::State lua;
  Target* target = nullptr;
  Fixture() {
    luab::Class<Target>(lua, "Target", "Benchmark target.")
        .Base<engine::Behaviour>()
        .Property("value", &Target::value, "A number.")
        .Method("Add", &Target::Add, "Adds to the number.");
    target = engine::SceneObject::Create("T")->AddComponent<Target>();
    lua.Set("bound", target);
    PushHand(lua.L(), target);
    lua_setglobal(lua.L(), "hand");
    lua.Run(R"(
      function CallLoop(o, n) for i = 1, n do o:Add(1) end end
      function ReadLoop(o, n) local s = 0 for i = 1, n do s = s + o.value end return s end
      function Callback(n) end
    )",
            "bench");
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void RunLoop(benchmark::State& state, const char* fn, const char* object) {
  lua_State* L = F().lua.L();
  lua_getglobal(L, fn);
  const int loop = lua_gettop(L);
  for (auto _ : state) {
    lua_pushvalue(L, loop);
    lua_getglobal(L, object);
    lua_pushinteger(L, kLoop);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_settop(L, loop - 1);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_MethodCall_Bound(benchmark::State& s) { RunLoop(s, "CallLoop", "bound"); }
void BM_MethodCall_Hand(benchmark::State& s) { RunLoop(s, "CallLoop", "hand"); }
void BM_PropertyRead_Bound(benchmark::State& s) { RunLoop(s, "ReadLoop", "bound"); }
void BM_PropertyRead_Hand(benchmark::State& s) { RunLoop(s, "ReadLoop", "hand"); }

void BM_Callback_Bound(benchmark::State& state) {
  auto cb = F().lua.Get<std::function<void(int)>>("Callback").value();
  for (auto _ : state)
    for (int i = 0; i < kLoop; ++i) cb(i);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

void BM_Callback_Hand(benchmark::State& state) {
  lua_State* L = F().lua.L();
  lua_getglobal(L, "Callback");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    for (int i = 0; i < kLoop; ++i) {
      const int base = lua_gettop(L);
      lua_pushcfunction(L, &HandTraceback);
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_pushinteger(L, i);
      if (lua_pcall(L, 1, 0, base + 1) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
      }
      lua_settop(L, base);
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  state.SetItemsProcessed(state.iterations() * kLoop);
}

BENCHMARK(BM_MethodCall_Bound);
BENCHMARK(BM_MethodCall_Hand);
BENCHMARK(BM_PropertyRead_Bound);
BENCHMARK(BM_PropertyRead_Hand);
BENCHMARK(BM_Callback_Bound);
BENCHMARK(BM_Callback_Hand);

}  // namespace

BENCHMARK_MAIN();
