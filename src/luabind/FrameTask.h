#pragma once
// Script functions as frame tasks. A Lua function handed to C++ as std::function<engine::Task()>
// becomes a factory of frame tasks: each task runs the function as a Lua coroutine, one step per
// resume, and what the function yields says how long to wait before the next step:
//
//   coroutine.yield()                             the next frame
//   coroutine.yield(0.5)                          half a second of game time
//   coroutine.yield(Engine.WaitSeconds(0.5))      the same
//   coroutine.yield(Engine.WaitRealSeconds(1))    one second of real time
//   coroutine.yield(Engine.WaitUntil(fn))         until fn() is true (checked once a frame)
//   coroutine.yield(fn)                           the same
//   coroutine.yield(task)                         until another Engine.FrameTask has ended
//
// A Lua error ends that task only; the engine logs it with the Lua traceback. Once the Lua state
// has closed, its tasks end at their next step without touching it.
#include <functional>
#include <memory>

#include "engine/Task.h"
#include "luabind/Callback.h"

namespace luab::detail {
engine::Task RunLuaTask(std::shared_ptr<FunctionRef> fn);
}  // namespace luab::detail

namespace luab {

template <>
struct Stack<std::function<engine::Task()>> {
  using Fn = std::function<engine::Task()>;
  // nil gives an empty function.
  static Fn Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return {};
    if (!Is(L, i)) detail::ThrowExpected(L, i, "function");
    auto ref = std::make_shared<detail::FunctionRef>(L, i);
    return [ref] { return detail::RunLuaTask(ref); };
  }
  static bool Is(lua_State* L, int i) { return Stack<std::function<void()>>::Is(L, i); }
  static std::string Name(const detail::StateData&) { return "function"; }
};

}  // namespace luab
