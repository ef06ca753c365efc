// A Lua coroutine driven by an engine frame task; see FrameTask.h for what a script may yield.
#include "luabind/FrameTask.h"

#include <string>
#include <utility>

#include "luabind/Bind.h"

namespace luab::detail {
namespace {

// Bridges two kinds of coroutine: an engine task written in C++ and the Lua thread it drives.
// RunLuaTask creates a LuaThread and loops; Resume runs the script to its next yield, Decode turns
// the first yielded value into a Step, and the loop awaits the engine wait for that Step. The
// shared Life tells both sides whether the Lua state is still open, so it is checked before Lua is
// touched again after a wait.
constexpr const char* kYieldable =
    "nothing (the next frame), a number of seconds, Engine.WaitSeconds, Engine.WaitRealSeconds, "
    "Engine.WaitUntil, a condition function or an Engine.FrameTask";

// What the coroutine asked for when it yielded.
struct Step {
  // Done is the default, so the empty Step that Resume returns at the coroutine's end finishes the
  // task.
  enum Kind { Done, Frame, Seconds, RealSeconds, Until, Task } kind = Done;
  float seconds = 0;
  std::function<bool()> condition;
  engine::TaskRef task;
};

// The Lua thread a task runs in, anchored in the registry while the task lives.
class LuaThread {
 public:
  // luaL_ref pops the new thread from the main stack and keeps it from being collected. The
  // function then goes onto the thread's own stack, where the first lua_resume expects it.
  explicit LuaThread(const FunctionRef& fn) : life_(fn.life) {
    lua_State* L = life_->L;
    co_ = lua_newthread(L);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_rawgeti(co_, LUA_REGISTRYINDEX, fn.ref);
  }
  ~LuaThread() {
    // After the state has closed, L dangles and the registry is gone, so there is nothing to
    // release.
    if (life_->alive) luaL_unref(life_->L, LUA_REGISTRYINDEX, ref_);
  }
  LuaThread(const LuaThread&) = delete;
  LuaThread& operator=(const LuaThread&) = delete;

  bool alive() const { return life_->alive; }

  // Runs the coroutine up to its next yield or its end. A Lua error throws LuaError with the
  // coroutine's traceback.
  Step Resume() {
    int results = 0;
    const int status = lua_resume(co_, life_->L, 0, &results);
    if (status == LUA_OK) {
      lua_settop(co_, 0);
      return {};
    }
    if (status != LUA_YIELD) {
      size_t n = 0;
      const char* s = lua_tolstring(co_, -1, &n);
      std::string message =
          s ? std::string(s, n) : std::string("(error object is a ") + luaL_typename(co_, -1) + " value)";
      // A failed coroutine keeps its stack, so its frames can still be read here; the text is
      // built on the main stack and popped after copying.
      luaL_traceback(life_->L, co_, nullptr, 0);
      std::string traceback = lua_tostring(life_->L, -1);
      lua_pop(life_->L, 1);
      throw LuaError("frame task: " + message, traceback);
    }
    Step step = Decode(results);
    lua_pop(co_, results);
    return step;
  }

 private:
  Step Decode(int results) {
    Step step;
    step.kind = Step::Frame;
    if (results == 0) return step;
    // Index of the first yielded value: with 3 slots in use and 2 results, 3 - 2 + 1 = 2. Further
    // values are ignored.
    const int at = lua_gettop(co_) - results + 1;
    switch (lua_type(co_, at)) {
      case LUA_TNIL:
        return step;
      case LUA_TNUMBER:
        step.kind = Step::Seconds;
        step.seconds = static_cast<float>(lua_tonumber(co_, at));
        return step;
      case LUA_TFUNCTION:
        step.kind = Step::Until;
        step.condition = Condition(Stack<std::function<bool()>>::Get(co_, at));
        return step;
      default:
        break;
    }
    if (auto* w = GetBoxed<engine::WaitSeconds>(co_, at)) {
      step.kind = Step::Seconds;
      step.seconds = w->seconds;
    } else if (auto* r = GetBoxed<engine::WaitRealSeconds>(co_, at)) {
      step.kind = Step::RealSeconds;
      step.seconds = r->seconds;
    } else if (auto* u = GetBoxed<engine::WaitUntil>(co_, at)) {
      step.kind = Step::Until;
      step.condition = Condition(u->condition);
    } else if (auto* t = GetBoxed<engine::TaskRef>(co_, at)) {
      step.kind = Step::Task;
      // Copied out of the box, because Resume pops the userdata and Lua may then collect it.
      step.task = *t;
    } else {
      throw LuaError(
          "frame task: a task may yield " + std::string(kYieldable) + ", not a " + TypeNameAt(co_, at), "");
    }
    return step;
  }

  // A condition stops holding the task once the state is gone, so the task can end.
  std::function<bool()> Condition(std::function<bool()> c) {
    if (!c) throw LuaError("frame task: Engine.WaitUntil needs a condition function", "");
    // Holds the Life itself rather than this LuaThread, and tests it first so that a closed state
    // is never called into.
    return [life = life_, c = std::move(c)] { return !life->alive || c(); };
  }

  std::shared_ptr<Life> life_;
  lua_State* co_ = nullptr;
  int ref_ = LUA_NOREF;
};

}  // namespace

engine::Task RunLuaTask(std::shared_ptr<FunctionRef> fn) {
  if (!fn->life->alive) co_return;
  LuaThread thread(*fn);
  for (;;) {
    // The state may have closed during the wait that just ended.
    if (!thread.alive()) co_return;
    Step step = thread.Resume();
    switch (step.kind) {
      case Step::Done:
        co_return;
      case Step::Frame:
        co_await engine::NextFrame{};
        break;
      case Step::Seconds:
        co_await engine::WaitSeconds{step.seconds};
        break;
      case Step::RealSeconds:
        co_await engine::WaitRealSeconds{step.seconds};
        break;
      case Step::Until: {
        engine::WaitUntil wait{std::move(step.condition)};
        co_await std::move(wait);
        break;
      }
      case Step::Task:
        co_await step.task;
        break;
    }
  }
}

}  // namespace luab::detail
