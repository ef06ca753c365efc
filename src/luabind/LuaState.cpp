/*
 * Creates and closes a Lua state and runs source text, dotted paths and stored functions in it.
 * Calls into Lua share one pattern: MessageHandler is pushed below the function, it leaves the
 * traceback in StateData, and ThrowCallError joins that with the message into a LuaError after
 * restoring the stack. Function references hold a registry number and a shared Life, whose alive
 * flag tells them when the state has gone. Lua itself is touched on the main thread only;
 * references dropped elsewhere wait in a list until that thread releases them.
 */
#include "luabind/LuaState.h"

#include <atomic>
#include <cstring>

#include "engine/Log.h"
#include "luabind/Bind.h"
#include "luabind/EngineTypes.h"

namespace luab {
namespace detail {
namespace {

// Incremented before use, so the first state gets 1, and a later state has a new number even if it
// is allocated at a closed one's address.
std::atomic<uint64_t> gSerial{0};

// Keeps the message and takes the traceback while the failing frames are still there.
int MessageHandler(lua_State* L) {
  // Scripts may raise any value. A __tostring result is taken if it is a string; otherwise the
  // type is named, so error({}) reads "(error object is a table value)". The strict type test
  // sends numbers down this path too.
  if (lua_type(L, 1) != LUA_TSTRING) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      lua_replace(L, 1);
    } else {
      lua_settop(L, 1);
      lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
      lua_replace(L, 1);
    }
  }
  lua_settop(L, 1);
  // Level 1 leaves this handler out of the trace.
  luaL_traceback(L, L, nullptr, 1);
  size_t n = 0;
  const char* tb = lua_tolstring(L, -1, &n);
  Data(L).traceback.assign(tb, n);
  lua_pop(L, 1);
  return 1;
}

// Covers failures that bypass the handler, where the error value may have no text and
// lua_tolstring returns null.
std::string ErrorText(lua_State* L, int idx) {
  size_t n = 0;
  const char* s = lua_tolstring(L, idx, &n);
  return s ? std::string(s, n) : std::string("(error object is a ") + luaL_typename(L, idx) + " value)";
}

// Precompiled chunks start with the signature's first byte. The empty test guards chunk[0]; an
// empty chunk is valid text.
bool IsBinary(std::string_view chunk) { return !chunk.empty() && chunk[0] == LUA_SIGNATURE[0]; }

// Compiles a text chunk onto the stack; a failure throws LuaError with the stack unchanged.
void LoadText(lua_State* L, std::string_view chunk, const std::string& name) {
  if (IsBinary(chunk))
    throw LuaError("chunk '" + name + "' is precompiled Lua bytecode; only source text is loaded", "");
  // The "@" makes Lua treat the name as a file name, so errors read "Main:3: ..." instead of
  // quoting the source.
  const std::string chunkName = "@" + name;
  if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName.c_str(), "t") != LUA_OK) {
    // Copied before the pop, after which Lua may collect the string.
    std::string msg = ErrorText(L, -1);
    lua_pop(L, 1);
    throw LuaError(msg, "");
  }
}

// package.searchers entry: the host's loader, text chunks only.
int HostSearcher(lua_State* L) {
  // A searcher answers require with either a text saying why it found nothing, which require adds
  // to its error, or a loader function and an extra value.
  std::string name = luaL_checkstring(L, 1);
  StateData& d = Data(L);
  if (!d.moduleLoader) {
    lua_pushstring(L, "\n\tno host module loader");
    return 1;
  }
  // Keeps the name require was given for error texts, apart from name, which goes to the host's
  // loader and afterwards names the chunk.
  const std::string asked = name;
  std::optional<std::string> text = d.moduleLoader(name);
  if (!text) {
    lua_pushfstring(L, "\n\tno module '%s' in the host's loader", asked.c_str());
    return 1;
  }
  try {
    LoadText(L, *text, name);
  } catch (const LuaError& e) {
    throw std::runtime_error("error loading module '" + asked + "': " + e.message());
  }
  lua_pushstring(L, name.c_str());
  // The compiled chunk lies just below the name; require calls it with the module name and this
  // second value.
  return 2;
}

// Runs inside a protected call, since lua_getfield can trigger an __index that raises.
// "Engine.Math.Clamp" is looked up as Engine in the globals, then Math, then Clamp.
int PathBody(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  std::string_view path(s, len);
  lua_pushglobaltable(L);
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    std::string part(
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    int t = lua_type(L, -1);
    // A missing or plain value on the way gives nil, not an error. Strings are refused too, though
    // Lua could index them through their metatable.
    if (t != LUA_TTABLE && t != LUA_TUSERDATA) {
      lua_pushnil(L);
      return 1;
    }
    lua_getfield(L, -1, part.c_str());
    if (dot == std::string_view::npos) return 1;
    start = dot + 1;
  }
}

// Creates missing tables on the way: storing at "A.B.c" in an empty state makes A and A.B first.
int StoreBody(lua_State* L) {  // value, path
  size_t len = 0;
  const char* s = lua_tolstring(L, 2, &len);
  std::string_view path(s, len);
  lua_pushglobaltable(L);
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    std::string part(
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) {
      lua_pushvalue(L, 1);
      lua_setfield(L, -2, part.c_str());
      return 0;
    }
    // Only nil is replaced. Another value is kept, and if it cannot be indexed the next step
    // raises.
    if (lua_getfield(L, -1, part.c_str()) == LUA_TNIL) {
      lua_pop(L, 1);
      lua_newtable(L);
      // lua_setfield pops one copy into the parent; the other stays on top as the table to go on
      // from.
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, part.c_str());
    }
    start = dot + 1;
  }
}

}  // namespace

// The registry entry keeps the function from being collected while this reference lives. luaL_ref
// pops its value, so a copy is pushed first.
FunctionRef::FunctionRef(lua_State* L, int idx) : life(Data(L).life) {
  lua_pushvalue(L, idx);
  ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The list is swapped out under the lock and released after it, so workers wait only briefly. For
// a closed state the numbers are dropped, as its registry is gone.
void Life::ReleasePending() {
  std::vector<int> refs;
  {
    std::lock_guard lock(mutex);
    refs.swap(pendingUnrefs);
    pending = false;
  }
  if (alive)
    for (int r : refs) luaL_unref(L, LUA_REGISTRYINDEX, r);
}

FunctionRef::~FunctionRef() {
  if (ref == LUA_NOREF || !life->alive) return;
  // A callback copied into a worker may die there; the state is touched on the main thread only.
  if (!engine::Log::IsMainThread()) {
    // Holds the number until ReleasePending runs, for instance from BeginSlow or FullGC.
    std::lock_guard lock(life->mutex);
    life->pendingUnrefs.push_back(ref);
    life->pending = true;
    return;
  }
  luaL_unref(life->L, LUA_REGISTRYINDEX, ref);
}

int CallMessageHandler(lua_State* L) { return MessageHandler(L); }

// Leaves the handler and the function on the stack for the caller to add arguments, with base set
// to the height before them. A null result means a closed state: base is then not set and nothing
// is pushed.
lua_State* FunctionRef::BeginSlow(int* base) {
  if (!life->alive) {
    if (!warned) {
      warned = true;
      engine::Log::Warning(
          "a script callback was called after its Lua state was closed; the call does nothing");
    }
    return nullptr;
  }
  lua_State* L = life->L;
  if (life->pending) [[unlikely]]
    life->ReleasePending();
  *base = lua_gettop(L);
  lua_pushcfunction(L, &MessageHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  return L;
}

void ThrowCallError(lua_State* L, int base, int status) {
  {
    // Only a run-time error passed the message handler, which left this error's traceback.
    StateData& d = Data(L);
    std::string msg = ErrorText(L, -1);
    // Other failures take no traceback, so one left by an earlier error cannot be attached to
    // them.
    std::string tb = status == LUA_ERRRUN ? std::move(d.traceback) : std::string();
    d.traceback.clear();
    lua_settop(L, base);
    throw LuaError(std::move(msg), std::move(tb));
  }
}

void PushOwnedBox(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, Data(L).valueMeta);
  lua_setmetatable(L, -2);
}

// The call leaves the handler at base + 1 with the result above it; removing the handler makes the
// net effect one pushed value.
void PushPath(lua_State* L, std::string_view path) {
  int base = lua_gettop(L);
  lua_pushcfunction(L, &MessageHandler);
  lua_pushcfunction(L, &PathBody);
  lua_pushlstring(L, path.data(), path.size());
  CallPushed(L, base, 1, 1);
  lua_remove(L, base + 1);
}

// Consumes the value on top. base is the height without it, so the final settop drops both value
// and handler.
void StorePath(lua_State* L, std::string_view path) {
  int base = lua_gettop(L) - 1;  // the value
  lua_pushcfunction(L, &MessageHandler);
  lua_pushcfunction(L, &StoreBody);
  lua_pushvalue(L, base + 1);
  lua_pushlstring(L, path.data(), path.size());
  CallPushed(L, base + 1, 2, 0);
  lua_settop(L, base);
}

int GcBox(lua_State* L) {
  Box* b = ToBox(L, 1);
  if (b && b->destroy) {
    auto destroy = b->destroy;
    // Cleared before the call, so a second finalizer run on the same box does nothing.
    b->destroy = nullptr;
    destroy(b);
  }
  return 0;
}

}  // namespace detail

// Registry numbers mean something only in their own state, so a function from another or a closed
// state becomes nil.
void Stack<LuaFunction>::Push(lua_State* L, const LuaFunction& f) {
  if (!f.valid() || f.ref()->life->L != detail::Data(L).L) return lua_pushnil(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, f.ref()->ref);
}

LuaFunction Stack<LuaFunction>::Get(lua_State* L, int i) {
  if (lua_isnoneornil(L, i)) return {};
  if (!Is(L, i)) detail::ThrowExpected(L, i, "function");
  return LuaFunction(std::make_shared<detail::FunctionRef>(L, i));
}

bool LuaFunction::valid() const { return ref_ && ref_->life->alive; }

void LuaFunction::operator()() const { detail::CallRef<void>(ref_.get()); }

State::State() {
  L_ = luaL_newstate();
  if (!L_) throw std::bad_alloc();
  // Stored in the extra space before any library or binding code runs. New coroutines start with a
  // copy of the main thread's extra space, so they carry the pointer too.
  data_ = new detail::StateData;
  data_->L = L_;
  data_->serial = ++detail::gSerial;
  data_->life->L = L_;
  *static_cast<detail::StateData**>(lua_getextraspace(L_)) = data_;
  luaL_openlibs(L_);
  // The binding's metatables and registry stay out of scripts' reach: a script that could take
  // an object's metatable could call its index function on any value.
  lua_getglobal(L_, "debug");
  for (const char* fn : {"getmetatable", "setmetatable", "getregistry", "getupvalue", "setupvalue",
                         "upvaluejoin", "getuservalue", "setuservalue"}) {
    lua_pushnil(L_);
    lua_setfield(L_, -2, fn);
  }
  lua_pop(L_, 1);

  lua_newtable(L_);  // the identity table: weak values, so it never keeps an object's userdata
  lua_createtable(L_, 0, 1);
  lua_pushstring(L_, "v");
  lua_setfield(L_, -2, "__mode");
  lua_setmetatable(L_, -2);
  data_->identity = luaL_ref(L_, LUA_REGISTRYINDEX);

  // The metatable PushOwnedBox attaches; __gc is its only field.
  lua_newtable(L_);
  lua_pushcfunction(L_, &detail::GcBox);
  lua_setfield(L_, -2, "__gc");
  data_->valueMeta = luaL_ref(L_, LUA_REGISTRYINDEX);

  // The host's searcher goes right after package.preload, before the file-system searchers.
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "searchers");
  const auto n = static_cast<lua_Integer>(lua_rawlen(L_, -1));
  // Moves from the end down, so nothing is overwritten: with four searchers, 4 goes to 5, 3 to 4
  // and 2 to 3, which frees slot 2.
  for (lua_Integer i = n; i >= 2; --i) {
    lua_rawgeti(L_, -1, i);
    lua_rawseti(L_, -2, i + 1);
  }
  // Wrapped in Trampoline because HostSearcher throws C++ exceptions, which must not pass through
  // Lua's own frames.
  lua_pushcfunction(L_, &detail::Trampoline<&detail::HostSearcher>);
  lua_rawseti(L_, -2, 2);
  lua_pop(L_, 2);

  RegisterEngineTypes(*this);
}

State::~State() { Close(); }

void State::Close() {
  if (!L_) return;
  // Set before lua_close, whose finalizers may destroy function references; those then leave the
  // registry alone. data_ is deleted afterwards because finalizers can still need it. A second
  // Close returns at once.
  data_->life->alive = false;
  lua_close(L_);
  delete data_;
  L_ = nullptr;
  data_ = nullptr;
}

// Compiles without running; the chunk runs when the returned function is called.
LuaFunction State::Load(std::string_view chunk, const std::string& name) {
  detail::LoadText(L_, chunk, name);
  LuaFunction f(std::make_shared<detail::FunctionRef>(L_, -1));
  lua_pop(L_, 1);
  return f;
}

void State::Run(std::string_view chunk, const std::string& name) {
  const int base = lua_gettop(L_);
  lua_pushcfunction(L_, &detail::MessageHandler);
  try {
    detail::LoadText(L_, chunk, name);
  } catch (...) {
    // LoadText removes only what it pushed itself, so the handler is taken off here.
    lua_settop(L_, base);
    throw;
  }
  detail::CallPushed(L_, base, 0, 0);
  lua_settop(L_, base);
}

void State::SetModuleLoader(ModuleLoader loader) { data_->moduleLoader = std::move(loader); }

// ExportClass asks the filter while it adds a member, so set it before those registrations;
// members already added stay.
void State::SetMemberFilter(MemberFilter filter) { data_->leaveOut = std::move(filter); }

void State::KeepApiReference(bool keep) { data_->recordsApi = keep; }

bool State::LeavesOut(std::string_view type, std::string_view member) const {
  return data_->leaveOut && data_->leaveOut(type, member);
}

// Gives an empty function for a missing or non-function value. The guard restores the stack on
// each return path, but an error raised during the lookup is thrown to the caller.
LuaFunction State::GetFunction(std::string_view path) const {
  if (!L_) return {};
  detail::TopGuard guard{L_, lua_gettop(L_)};
  detail::PushPath(L_, path);
  if (lua_isnil(L_, -1) || !Stack<LuaFunction>::Is(L_, -1)) return {};
  return LuaFunction(std::make_shared<detail::FunctionRef>(L_, -1));
}

// False means there was nothing to call; an error inside the function is thrown, not reported as
// false.
bool State::CallIfPresent(std::string_view path) {
  LuaFunction f = GetFunction(path);
  if (!f) return false;
  f();
  return true;
}

void State::FullGC() {
  if (!L_) return;
  // Done first, so functions held only by waiting references can go in this same collection.
  data_->life->ReleasePending();
  lua_gc(L_, LUA_GCCOLLECT);
}

size_t State::MemoryBytes() const {
  if (!L_) return 0;
  // Lua reports whole kilobytes and the remaining bytes separately: 3 and 512 make 3584.
  return static_cast<size_t>(lua_gc(L_, LUA_GCCOUNT)) * 1024 + static_cast<size_t>(lua_gc(L_, LUA_GCCOUNTB));
}

}  // namespace luab
