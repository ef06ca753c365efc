// The messages of the binding's errors, and the dispatch of overloads, which words the call that
// matched none.
#include <string>

#include "luabind/Class.h"

namespace luab::detail {

// ---- messages ----

std::string TypeNameAt(lua_State* L, int idx) {
  if (Box* b = ToBox(L, idx); b && b->cls) return Dead(b) ? "destroyed " + b->cls->path : b->cls->path;
  if (lua_type(L, idx) == LUA_TNONE) return "no value";
  return luaL_typename(L, idx);
}

void ThrowExpected(lua_State* L, int idx, const char* expected) {
  throw ArgError(idx, std::string(expected) + " expected, got " + TypeNameAt(L, idx));
}

void ThrowDestroyed(const Box* b, const std::string& member) {
  throw std::runtime_error("attempt to use a destroyed " + b->cls->name +
                           (member.empty() ? "" : " (member " + member + ")"));
}

void ThrowDestroyedArg(int idx, const Box* b) {
  throw ArgError(idx, "attempt to use a destroyed " + (b->cls ? b->cls->name : std::string("object")));
}

void RaiseLuaError(lua_State* L, std::string&& message, bool where) {
  if (where) {
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
  } else {
    lua_pushlstring(L, message.data(), message.size());
  }
  lua_error(L);
  __builtin_unreachable();
}

std::string StackMessage(int expected, int found) {
  return "a C++ binding left the Lua stack unbalanced (expected height " + std::to_string(expected) +
         ", found " + std::to_string(found) + ")";
}

std::string ArgMessage(const Callable* m, const ArgError& e) {
  return "bad argument #" + std::to_string(e.index - (m->firstArg - 1)) + " to '" + m->Qualified() + "' (" +
         e.what() + ")";
}

void ThrowBadSelf(lua_State* L, const Member* m, const char* expected) {
  throw std::runtime_error("calling '" + m->Qualified() + "' on bad self (" + expected + " expected, got " +
                           TypeNameAt(L, 1) + "); call it with ':'");
}

std::string ClassName(const StateData& d, const void* key, const std::type_info& t) {
  if (ClassInfo* c = d.Find(key)) return c->path;
  return engine::DemangledName(t);
}

std::string EnumName(const StateData& d, const void* key, const std::type_info& t) {
  auto it = d.enums.find(key);
  return it == d.enums.end() ? engine::DemangledName(t) : it->second.path;
}

lua_Integer EnumFromName(lua_State* L, int idx, const void* key) {
  StateData& d = Data(L);
  auto it = d.enums.find(key);
  if (it == d.enums.end()) ThrowExpected(L, idx, "integer");
  const char* s = lua_tostring(L, idx);
  std::string valid;
  for (const auto& [v, n] : it->second.values) {
    if (n == s) return v;
    valid += (valid.empty() ? "" : ", ") + n;
  }
  throw ArgError(idx, "'" + std::string(s) + "' is not a " + it->second.name + " (valid: " + valid + ")");
}

// ---- overloads ----

int OverloadSet::Entry(lua_State* L) {
  auto* set = Upvalue<OverloadSet>(L);
  for (Callable* c : set->alternatives)
    if (c->match(L, c)) return c->invoke(L, c);
  const StateData& d = Data(L);
  std::string given;
  for (int i = set->firstArg; i <= lua_gettop(L); ++i)
    given += (given.empty() ? "" : ", ") + TypeNameAt(L, i);
  std::string takes;
  for (Callable* c : set->alternatives) {
    std::string one;
    for (NameFn n : c->sig.params) one += (one.empty() ? "" : ", ") + n(d);
    takes += (takes.empty() ? "(" : " or (") + one + ")";
  }
  throw std::runtime_error("no overload of '" + set->Qualified() + "' takes (" + given + "); it takes " +
                           takes);
}

int OverloadSet::EqEntry(lua_State* L) {
  auto* set = Upvalue<OverloadSet>(L);
  for (Callable* c : set->alternatives)
    if (c->match(L, c)) return c->invoke(L, c);
  lua_pushboolean(L, false);
  return 1;
}

}  // namespace luab::detail
