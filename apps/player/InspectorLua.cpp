// The inspector's Lua console: one line run in the game's own script environment.
#include <chrono>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "player/InspectorScene.h"
#include "script/BrixLuaEngine.h"

namespace player {

using Json = nlohmann::ordered_json;

namespace {

constexpr double kLineSeconds = 5;  // a console line that runs longer is stopped
constexpr int kHookEvery = 100000;  // instructions between clock readings

// The hook's signature leaves no room for user data, so the deadline lives at file level;
// EvalConsoleLine sets it anew before each run.
std::chrono::steady_clock::time_point g_deadline;

void StopLongLine(lua_State* L, lua_Debug*) {
  if (std::chrono::steady_clock::now() > g_deadline)
    luaL_error(L, "the console line ran longer than %d seconds and was stopped",
               static_cast<int>(kLineSeconds));
}

// Runs as the message handler of lua_pcall, before the stack unwinds, while the failing calls can
// still be listed. An error value with no string form of its own goes through luaL_tolstring
// first; level 1 leaves this handler out of the trace.
int Traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  luaL_traceback(L, L, msg ? msg : luaL_tolstring(L, 1, nullptr), 1);
  return 1;
}

// print, as the console sees it: the texts go to the console's answer.
int CapturePrint(lua_State* L) {
  auto* out = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    // The length goes along because a Lua string may hold zero bytes.
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) *out += '\t';
    out->append(s, len);
    lua_pop(L, 1);
  }
  *out += '\n';
  return 0;
}

}  // namespace

std::string EvalConsoleLine(const std::string& code) {
  brix::BrixLuaEngine* host = brix::BrixLuaEngine::Inst();
  if (!host || !host->lua() || !host->lua()->open())
    throw std::runtime_error("no script environment runs yet (the game has not started)");
  lua_State* L = host->lua()->L();
  const int top = lua_gettop(L);
  Json answer{{"ok", false}, {"results", Json::array()}, {"output", ""}, {"error", nullptr}};
  std::string output;

  // An expression shows its value; anything else runs as a statement.
  if (luaL_loadbuffer(L, ("return " + code).data(), code.size() + 7, "=console") != LUA_OK) {
    // Drops the first attempt's syntax error: x = 1 fails as "return x = 1", then compiles as a
    // statement.
    lua_pop(L, 1);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=console") != LUA_OK) {
      answer["error"] = lua_tostring(L, -1) ? lua_tostring(L, -1) : "syntax error";
      lua_settop(L, top);
      return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  }
  const int fn = lua_gettop(L);
  lua_pushcfunction(L, Traceback);
  // Inserting the handler at the chunk's index moves the chunk up by one. From an empty stack the
  // handler sits at 1 and the chunk at 2, and the results later start at fn + 1 = 2.
  lua_insert(L, fn);

  lua_getglobal(L, "print");
  const int savedPrint = luaL_ref(L, LUA_REGISTRYINDEX);
  // The closure keeps the address of a local string, so the game's print has to be back in place
  // before this function returns.
  lua_pushlightuserdata(L, &output);
  lua_pushcclosure(L, CapturePrint, 1);
  lua_setglobal(L, "print");
  lua_Hook savedHook = lua_gethook(L);
  const int savedMask = lua_gethookmask(L), savedCount = lua_gethookcount(L);
  g_deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(kLineSeconds));
  lua_sethook(L, StopLongLine, LUA_MASKCOUNT, kHookEvery);

  const int status = lua_pcall(L, 0, LUA_MULTRET, fn);

  // lua_pcall comes back after an error too, so hook and print are restored on both outcomes.
  lua_sethook(L, savedHook, savedMask, savedCount);
  lua_rawgeti(L, LUA_REGISTRYINDEX, savedPrint);
  lua_setglobal(L, "print");
  luaL_unref(L, LUA_REGISTRYINDEX, savedPrint);

  if (status == LUA_OK) {
    answer["ok"] = true;
    for (int i = fn + 1; i <= lua_gettop(L); ++i) {
      size_t len = 0;
      const char* s = luaL_tolstring(L, i, &len);
      answer["results"].push_back(std::string(s, len));
      // Removes the text luaL_tolstring pushed; left there, it would raise lua_gettop on each pass
      // and the loop would not end.
      lua_pop(L, 1);
    }
  } else {
    const char* e = lua_tostring(L, -1);
    answer["error"] = e ? e : "an error without a message";
  }
  answer["output"] = output;
  lua_settop(L, top);
  // Lua strings may hold arbitrary bytes; the replace handler substitutes invalid UTF-8, where the
  // default one would throw.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace player
