#include "script/BrixLuaEngine.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/AppConfig.h"
#include "engine/App.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/assets/AssetStore.h"
#include "luabind/Bind.h"
#include "resources/BrixResMgr.h"
#include "script/ScriptExports.h"

namespace brix {

// A missing AppConfig counts as not being a development channel. Clearing debugText as well as
// hiding it stops OnLateFrame from building the read-out for a label nobody sees.
void BrixLuaEngine::OnFirstFrame() {
  if (debugText) {
    AppConfig* config = AppConfig::Inst();
    if (!config || !config->IsDevelopmentChannel()) {
      debugText->sceneObject()->SetActive(false);
      debugText = nullptr;
    }
  }
  StartLuaEngine();
}

namespace {
// Scripts ship as text in the bundles, which arrive from a content server. Crafted bytecode can
// crash the interpreter, and native libraries or shell commands would run code nothing has
// checked, so the environment only ever loads source text and finds modules only through the
// bundles: load, loadfile and dofile take text alone, the file-system and native module
// searchers are gone, and package.loadlib with them. Scripts cannot start programs
// (os.execute, io.popen) or end the process behind the host's back (os.exit); files stay
// reachable through io and LuaInterface.
constexpr const char* kHardening = R"lua(
os.execute, os.exit, io.popen = nil, nil, nil
local rawload, rawloadfile = load, loadfile
load = function(chunk, name, mode, ...) return rawload(chunk, name, "t", ...) end
loadfile = function(filename, mode, ...) return rawloadfile(filename, "t", ...) end
dofile = function(filename)
  local f = assert(loadfile(filename))
  return f()
end
package.loadlib = nil
package.cpath = ""
local searchers = package.searchers
for i = #searchers, 3, -1 do searchers[i] = nil end
)lua";

// Has to run before "Main", or a script could keep a reference to the original functions. The loop
// leaves the first two entries of package.searchers, so the module loader is installed beforehand.
// The "=" in the chunk name makes Lua show "host" as it stands in error messages.
void HardenEnvironment(luab::State& lua) { lua.Run(kHardening, "=host"); }

// print goes where every other message goes: the console and the log file, not standard output.
int LogPrint(lua_State* L) {
  // Joins the arguments with tabs as Lua's own print does: print("hp", 10, nil) logs "hp", "10"
  // and "nil" on one line. luaL_tolstring honours __tostring and pushes its result, so the text is
  // copied before the pop, while the pointer is still valid. Passing len keeps embedded zero
  // bytes.
  std::string line;
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  engine::Log::Info(line);
  return 0;
}

void RoutePrintToLog(luab::State& lua) {
  lua_pushcfunction(lua.L(), &LogPrint);
  lua_setglobal(lua.L(), "print");
}

// The time limit's watch: the count hook runs every kWatchInstructions instructions of script
// code and only then reads the clock. The limit counts from the first instructions the hook sees
// in a frame, so time the frame spends outside scripts before them does not count.
constexpr int kWatchInstructions = 10000;
struct FrameWatch {
  int64_t frame = -1;
  std::chrono::steady_clock::time_point since;
};
FrameWatch gWatch;

void WatchHook(lua_State* L, lua_Debug*) {
  const int64_t frame = engine::time().frameCount;
  const auto now = std::chrono::steady_clock::now();
  if (frame != gWatch.frame) {
    gWatch = {frame, now};
    return;
  }
  const double limit = BrixLuaEngine::scriptTimeLimit;
  if (limit <= 0 || std::chrono::duration<double>(now - gWatch.since).count() < limit) return;
  gWatch.since = now;  // the next call in this frame gets the whole limit again
  luaL_error(L,
             "the script held the frame for more than %f s and was stopped (a loop that never ends?); "
             "brix-player --script-time-limit S sets the limit, 0 turns it off",
             limit);
}

// "file:line" of the innermost script function calling the host on the main thread.
std::string CallerLocation(lua_State* L) {
  lua_Debug ar;
  for (int level = 1; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) continue;
    return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
  }
  return {};
}
}  // namespace

void BrixLuaEngine::StartLuaEngine() {
  if (_lua) return;
  _inst = engine::Ref<BrixLuaEngine>(this);
  _lua = std::make_unique<luab::State>();
  _lua->KeepApiReference(keepApiReference);
  InstallScriptExports(*_lua);
  _lua->SetModuleLoader(&BrixLuaEngine::CustomLuaLoader);
  HardenEnvironment(*_lua);
  RoutePrintToLog(*_lua);
  if (scriptTimeLimit > 0) {
    gWatch = {};
    lua_sethook(_lua->L(), &WatchHook, LUA_MASKCOUNT, kWatchInstructions);
  }
  BrixResMgr::scriptLocation = [] {
    BrixLuaEngine* host = Inst();
    return host && host->_lua ? CallerLocation(host->_lua->L()) : std::string();
  };
  _mainFailed = !DoStringWithException(BrixResMgr::Inst()->LoadLuaCode("Main"), "Main");
  _lastGCTime = engine::time().realtimeSinceStartup;
  double gc = 0;
  try {
    gc = _lua->Get<double>("LuaEngineConfig.lua.gc_time").value_or(0);
  } catch (const std::exception& e) {
    engine::Log::WarningF("LuaEngineConfig.lua.gc_time is not a number: {0}", e.what());
  }
  _gcTime = static_cast<float>(std::max(10.0, gc));
  engine::Log::InfoF("_gcTime: {0}", _gcTime);
  onMonoUpdate = _lua->GetFunction("OnMonoUpdate");
  onMonoLateUpdate = _lua->GetFunction("OnMonoLateUpdate");
}

void BrixLuaEngine::CallTimed(const luab::LuaFunction& f) {
  if (!scriptSeconds) return f();
  const auto start = std::chrono::steady_clock::now();
  // Counted also when the call fails: the time went into the script all the same.
  struct Add {
    std::chrono::steady_clock::time_point start;
    ~Add() {
      if (scriptSeconds)
        *scriptSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  } add{start};
  f();
}

void BrixLuaEngine::OnFrame() {
  // A script error leaves through here: the engine logs it and this frame's collection check is
  // skipped; the function is called again next frame.
  if (onMonoUpdate) CallTimed(onMonoUpdate);
  const double now = engine::time().realtimeSinceStartup;
  if (_lua && now - _lastGCTime >= _gcTime) {
    _lastGCTime = now;
    _lua->FullGC();
  }
}

void BrixLuaEngine::OnLateFrame() {
  if (onMonoLateUpdate) CallTimed(onMonoLateUpdate);
  if (debugText) debugText->text = GetLuaMemory();
}

// Without the check, destroying a host that has no environment would still reach Release and clear
// _inst, which may point at another host that is running.
void BrixLuaEngine::OnDestroy() {
  // Callbacks the scripts handed out go quiet now rather than whenever the memory goes.
  if (_lua) Release();
}

// Looks the function up on each call, so a redefined global takes effect at once. An error in the
// script is not caught here and reaches the caller.
void BrixLuaEngine::CallLuaFunction(const std::string& funcName) {
  if (!_lua) return;
  if (auto f = _lua->GetFunction(funcName)) f();
}

luab::LuaFunction BrixLuaEngine::GetLuaFunction(const std::string& name) const {
  return _lua ? _lua->GetFunction(name) : luab::LuaFunction{};
}

// The template body lives in this file, so other files can link only against the instantiations
// listed below; a further type needs its own line there.
template <class T>
std::optional<T> BrixLuaEngine::GetValue(const std::string& name) const {
  return _lua ? _lua->Get<T>(name) : std::nullopt;
}
template std::optional<bool> BrixLuaEngine::GetValue<bool>(const std::string&) const;
template std::optional<int> BrixLuaEngine::GetValue<int>(const std::string&) const;
template std::optional<double> BrixLuaEngine::GetValue<double>(const std::string&) const;
template std::optional<std::string> BrixLuaEngine::GetValue<std::string>(const std::string&) const;

// May be called without an environment; the reference is then still cleared and unused memory
// still returned.
void BrixLuaEngine::Release() {
  if (_lua) {
    try {
      // A failure while closing is logged and swallowed, so that the steps below still run and the
      // host is not left half released.
      _lua->Close();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Lua Dispose Exception: ") + e.what());
    }
    _lua.reset();
    // Emptied so that OnFrame and OnLateFrame do not call into the closed environment.
    onMonoUpdate = {};
    onMonoLateUpdate = {};
  }
  _inst = nullptr;
  // Comes after the environment is gone, so that references the scripts held no longer count as
  // uses of an asset.
  engine::AssetStore::UnloadUnusedAssets();
  // The host's own collection: hand freed heap pages back to the system.
  malloc_trim(0);
}

BrixLuaEngine::Environment BrixLuaEngine::TakeEnvironment() {
  Environment env{std::move(_lua), std::move(onMonoUpdate), std::move(onMonoLateUpdate), _gcTime,
                  _mainFailed};
  _lua.reset();
  onMonoUpdate = {};
  onMonoLateUpdate = {};
  _inst = nullptr;
  return env;
}

void BrixLuaEngine::PutEnvironment(Environment env) {
  Release();
  _inst = engine::Ref<BrixLuaEngine>(this);
  _lua = std::move(env.lua);
  onMonoUpdate = std::move(env.onMonoUpdate);
  onMonoLateUpdate = std::move(env.onMonoLateUpdate);
  _gcTime = env.gcTime;
  _mainFailed = env.mainFailed;
}

// Script globals are lost and "Main" runs afresh, with the collection interval read again. Must
// not be called from inside a running script, because Release closes the environment that call is
// using.
void BrixLuaEngine::Restart() {
  Release();
  StartLuaEngine();
}

// Needs an existing _lua. Returns false after logging a std::exception, so callers get a result
// and no throw for script errors.
bool BrixLuaEngine::DoStringWithException(const std::optional<std::vector<uint8_t>>& chunk,
                                          const std::string& chunkName) {
  try {
    // Thrown into the handler below, so a missing chunk is logged in the same form as a script
    // error.
    if (!chunk) throw luab::LuaError("chunk '" + chunkName + "' not found", "");
    _lua->Run(std::string_view(reinterpret_cast<const char*>(chunk->data()), chunk->size()), chunkName);
    return true;
  } catch (const luab::LuaError& e) {
    engine::Log::Error("[Lua] Exception: " + e.message() + "\n" + e.traceback());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[Lua] Exception: ") + e.what() + "\n");
  }
  return false;
}

// Maps a module name to a bundle path: "ui.shop.Main" becomes "ui/shop/Main". The argument is
// changed in place, so the caller sees the path with slashes afterwards.
std::optional<std::string> BrixLuaEngine::CustomLuaLoader(std::string& filepath) {
  std::replace(filepath.begin(), filepath.end(), '.', '/');
  auto code = BrixResMgr::Inst()->LoadLuaCode(filepath);
  if (!code) return std::nullopt;
  return std::string(code->begin(), code->end());
}

namespace {

// Bytes of this process: the allocator's figures and the kernel's view of the address space.
struct ProcessMemory {
  double reserved = 0, allocated = 0, free = 0, virtualSize = 0, resident = 0;
};

// glibc counts large blocks it maps directly in hblkhd, outside arena, so they are added to both
// the reserved and the allocated figure. With arena 80 MB, of which 60 in use, and hblkhd 20 MB,
// this gives 100 reserved, 80 allocated and 20 free.
ProcessMemory ReadProcessMemory() {
  ProcessMemory m;
  const struct mallinfo2 mi = mallinfo2();
  m.reserved = static_cast<double>(mi.arena + mi.hblkhd);
  m.allocated = static_cast<double>(mi.uordblks + mi.hblkhd);
  m.free = static_cast<double>(mi.fordblks);
  // The first two numbers in statm are total and resident size in pages: 25600 pages of 4096 bytes
  // are 100 MB. If the file cannot be read, both figures stay 0.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long size = 0, rss = 0;
    if (std::fscanf(f, "%lu %lu", &size, &rss) == 2) {
      const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
      m.virtualSize = static_cast<double>(size) * page;
      m.resident = static_cast<double>(rss) * page;
    }
    std::fclose(f);
  }
  return m;
}

}  // namespace

// Measures on frames divisible by 60 and otherwise formats the stored figures: frame 120 measures,
// 121 to 179 repeat it. A call before the first measurement shows zeros. "Heap" is the virtual
// size and "HeapUsed" the resident size of the process.
std::string BrixLuaEngine::GetLuaMemory() {
  if (engine::time().frameCount % 60 == 0) {
    constexpr double kMB = 1024.0 * 1024.0;
    if (_lua) lua_ = static_cast<float>(static_cast<double>(_lua->MemoryBytes()) / 1024.0 / 1024.0);
    const ProcessMemory m = ReadProcessMemory();
    total = static_cast<float>(m.reserved / kMB);
    used = static_cast<float>(m.allocated / kMB);
    unused = static_cast<float>(m.free / kMB);
    heap = static_cast<float>(m.virtualSize / kMB);
    heap_used = static_cast<float>(m.resident / kMB);
  }
  return engine::Format(
      "<color=#008080ff>Total:</color> {0:N2} <color=#008080ff>Used:</color> {1:N2} "
      "<color=#008080ff>Unused:</color> {2:N2} <color=#008080ff>Heap:</color> {3:N2} "
      "<color=#008080ff>HeapUsed:</color> {4:N2} <color=#008080ff>Lua:</color> {5:N2}",
      total, used, unused, heap, heap_used, lua_);
}

}  // namespace brix
