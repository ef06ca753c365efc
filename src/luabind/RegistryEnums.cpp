// Enumerations as scripts see them: read-only tables of names and values, with the reverse lookup.
#include <string>

#include "luabind/Class.h"
#include "luabind/RegistryPaths.h"

namespace luab::detail {
namespace {

// Reached only for what the value table lacks: an integer without a name gives nil, an unknown
// name is an error.
int EnumIndex(lua_State* L) {
  auto* info = static_cast<EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (lua_type(L, 2) == LUA_TNUMBER) {
    lua_pushnil(L);
    return 1;
  }
  std::string valid;
  for (const auto& [v, n] : info->values) valid += (valid.empty() ? "" : ", ") + n;
  throw std::runtime_error(info->name + " has no value '" + KeyText(L, 2) + "' (valid: " + valid + ")");
}

int EnumNewIndex(lua_State* L) {
  auto* info = static_cast<EnumInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
  throw std::runtime_error(info->name + " is read-only");
}

int EnumPairs(lua_State* L) {
  lua_getglobal(L, "next");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushnil(L);
  return 3;
}

}  // namespace

void AddEnum(lua_State* L, const void* key, const std::string& path,
             std::vector<std::pair<lua_Integer, std::string>> values, const std::string& doc) {
  StateData& d = Data(L);
  EnumInfo& info = d.enums[key];
  info.name = LastPart(path);
  info.path = path;
  info.values = std::move(values);
  // An empty proxy reads through to the values (name -> value, and value -> name for the reverse
  // lookup) so that every write, also to a known name, reaches __newindex.
  lua_newtable(L);  // proxy
  lua_newtable(L);  // its metatable
  lua_createtable(L, static_cast<int>(info.values.size()), static_cast<int>(info.values.size()));  // values
  lua_createtable(L, 0, static_cast<int>(info.values.size()));  // names only, for pairs()
  for (const auto& [v, n] : info.values) {
    lua_pushinteger(L, v);
    lua_setfield(L, -3, n.c_str());
    lua_pushinteger(L, v);
    lua_setfield(L, -2, n.c_str());
    lua_pushstring(L, n.c_str());
    lua_rawseti(L, -3, v);
  }
  lua_pushcclosure(L, &EnumPairs, 1);
  lua_setfield(L, -3, "__pairs");
  lua_newtable(L);
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, &Trampoline<&EnumIndex>, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, &Trampoline<&EnumNewIndex>, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  RawStore(L, path);
  if (!d.recordsApi) return;
  d.api.push_back(ApiEntry{path, "enum", path, {}, doc});
  for (const auto& [v, n] : info.values) {
    ApiEntry e{path, "value", n, {}, ""};
    e.text = std::to_string(v);
    d.api.push_back(std::move(e));
  }
}

}  // namespace luab::detail
