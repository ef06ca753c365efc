#pragma once
// Calling Lua from C++: Lua functions as std::function callbacks of any signature, typed calls
// through LuaFunction and State, and reading globals by dotted path.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "luabind/Invoke.h"
#include "luabind/LuaState.h"

namespace luab::detail {

// Keeps a failing call's traceback for the LuaError it becomes.
int CallMessageHandler(lua_State* L);

// One registry reference to a Lua value, shared by every copy of the callback made from it.
struct FunctionRef {
  FunctionRef(lua_State* L, int idx);
  ~FunctionRef();
  FunctionRef(const FunctionRef&) = delete;
  FunctionRef& operator=(const FunctionRef&) = delete;

  // Pushes the message handler and the function on the state's main thread and returns it with
  // the height below them in `base`; nullptr (and a warning the first time) once the state has
  // closed.
  lua_State* Begin(int* base) {
    // Relaxed: both flags are only hints for the slow path, which takes the lock it needs.
    Life* l = life.get();
    if (!l->alive.load(std::memory_order_relaxed) || l->pending.load(std::memory_order_relaxed)) [[unlikely]]
      return BeginSlow(base);
    lua_State* L = l->L;
    *base = lua_gettop(L);
    lua_pushcfunction(L, &CallMessageHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return L;
  }
  // A closed state (a warning the first time), or references to release first.
  lua_State* BeginSlow(int* base);

  std::shared_ptr<Life> life;
  int ref = LUA_NOREF;
  bool warned = false;
};

// Calls what Begin pushed, with `nargs` arguments above it. A Lua error throws LuaError with
// the message and the traceback; the stack is back at `base` then.
[[noreturn]] void ThrowCallError(lua_State* L, int base, int status);
inline void CallPushed(lua_State* L, int base, int nargs, int nresults) {
  if (const int status = lua_pcall(L, nargs, nresults, base + 1); status != LUA_OK) [[unlikely]]
    ThrowCallError(L, base, status);
}

// Restores the stack height when a call leaves, however it leaves.
struct TopGuard {
  lua_State* L;
  int top;
  ~TopGuard() { lua_settop(L, top); }
};

template <class R>
R Default() {
  if constexpr (std::is_void_v<R>)
    return;
  else
    return R{};
}

template <class R>
R ReadResult(lua_State* L) {
  static_assert(
      !std::is_reference_v<R> && !std::is_same_v<R, std::string_view> && !std::is_same_v<R, const char*>,
      "a callback result must own its value: the Lua stack is gone when it is used");
  try {
    return StackOf<R>::Get(L, -1);
  } catch (const ArgError& e) {
    throw LuaError(std::string("bad result of a Lua callback (") + e.what() + ")", "");
  }
}

// Inlined into each callback's body, so a call from C++ costs one indirect call (the
// std::function's) on top of the Lua C API calls a hand-written caller makes.
template <class R, class... A>
[[gnu::always_inline]] inline R CallRef(FunctionRef* f, A&&... args) {
  int base = 0;
  lua_State* L = f ? f->Begin(&base) : nullptr;
  if (!L) return Default<R>();
  TopGuard guard{L, base};
  (PushResult(L, std::forward<A>(args)), ...);
  CallPushed(L, base, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1);
  if constexpr (!std::is_void_v<R>) return ReadResult<R>(L);
}

// A std::function pushed into Lua: a closure over a box that owns it.
template <class R, class... A>
struct PushedFunction {
  using Fn = std::function<R(A...)>;
  static int Entry(lua_State* L) {
    auto& fn = static_cast<BoxOf<Fn>*>(lua_touserdata(L, lua_upvalueindex(1)))->storage;
    using P = Args<std::tuple<A...>>;
    try {
      auto held = P::Read(L, 1, std::index_sequence_for<A...>{});
      return Run(L, fn, held, std::index_sequence_for<A...>{});
    } catch (const ArgError& e) {
      throw std::runtime_error("bad argument #" + std::to_string(e.index) + " to a callback (" + e.what() +
                               ")");
    }
  }
  template <class H, size_t... I>
  static int Run(lua_State* L, Fn& fn, H& held, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      fn(Arg<A>::Pass(std::get<I>(held))...);
      return 0;
    } else {
      return PushResult<R>(L, fn(Arg<A>::Pass(std::get<I>(held))...));
    }
  }
};
void PushOwnedBox(lua_State* L);  // gives the userdata on top the state's plain-value metatable

// Pushes the value at a dotted path of the global table (nil when a step is missing); Lua errors
// on the way (a failing __index) throw LuaError.
void PushPath(lua_State* L, std::string_view path);
// Pops the value on top into a dotted path of the global table, creating tables on the way.
void StorePath(lua_State* L, std::string_view path);

}  // namespace luab::detail

namespace luab {

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  using Fn = std::function<R(A...)>;
  static void Push(lua_State* L, const Fn& f) {
    if (!f) return lua_pushnil(L);
    void* mem = lua_newuserdatauv(L, sizeof(detail::BoxOf<Fn>), 0);
    new (mem) detail::BoxOf<Fn>{
        detail::Box{detail::kBoxMagic, detail::Hold::Value, nullptr, nullptr, &detail::DestroyValue<Fn>}, f};
    detail::PushOwnedBox(L);
    lua_pushcclosure(L, &detail::Trampoline<&detail::PushedFunction<R, A...>::Entry>, 1);
  }
  // nil gives an empty function. Calls after the state has closed do nothing.
  static Fn Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    if (!Is(L, i)) detail::ThrowExpected(L, i, "function");
    auto ref = std::make_shared<detail::FunctionRef>(L, i);
    return [ref](A... args) -> R { return detail::CallRef<R>(ref.get(), std::forward<A>(args)...); };
  }
  static bool Is(lua_State* L, int i) {
    if (lua_isfunction(L, i) || lua_isnoneornil(L, i)) return true;
    return luaL_getmetafield(L, i, "__call") != LUA_TNIL ? (lua_pop(L, 1), true) : false;
  }
  // "fun(integer, Engine.SceneObject)", "fun(): boolean": what the function is called with.
  static std::string Name(const detail::StateData& d) {
    std::string params;
    ((params += (params.empty() ? "" : ", ") + detail::NameOf<typename detail::Normal<A>::type>(d)), ...);
    std::string s = "fun(" + params + ")";
    if constexpr (!std::is_void_v<R>) s += ": " + detail::NameOf<typename detail::Normal<R>::type>(d);
    return s;
  }
};

template <>
struct Stack<LuaFunction> {
  static void Push(lua_State* L, const LuaFunction& f);
  static LuaFunction Get(lua_State* L, int i);
  static bool Is(lua_State* L, int i) { return Stack<std::function<void()>>::Is(L, i); }
  static std::string Name(const detail::StateData&) { return "function"; }
};

template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
  return detail::CallRef<R>(ref_.get(), std::forward<A>(args)...);
}

template <class Sig>
std::function<Sig> LuaFunction::As() const {
  if (!ref_) return {};
  return [ref = ref_](auto&&... args) {
    using R = typename std::function<Sig>::result_type;
    return detail::CallRef<R>(ref.get(), std::forward<decltype(args)>(args)...);
  };
}

template <class T>
std::optional<T> State::Get(std::string_view path) const {
  if (!L_) return std::nullopt;
  detail::TopGuard guard{L_, lua_gettop(L_)};
  detail::PushPath(L_, path);
  if (lua_isnil(L_, -1)) return std::nullopt;
  try {
    return detail::StackOf<T>::Get(L_, -1);
  } catch (const detail::ArgError& e) {
    throw LuaError(std::string(path) + ": " + e.what(), "");
  }
}

template <class T>
void State::Set(std::string_view path, T&& value) {
  detail::TopGuard guard{L_, lua_gettop(L_)};
  detail::PushResult(L_, std::forward<T>(value));
  detail::StorePath(L_, path);
}

template <class R, class... A>
R State::Call(std::string_view path, A&&... args) {
  LuaFunction f = GetFunction(path);
  if (!f.ref()) throw LuaError("no Lua function at '" + std::string(path) + "'", "");
  return f.Call<R>(std::forward<A>(args)...);
}

}  // namespace luab
