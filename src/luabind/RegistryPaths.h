#pragma once
// The registry's helpers shared by its files (Registry.cpp, RegistryEnums.cpp).
#include <string>

#include "luabind/Core.h"

namespace luab::detail {

// A key's text for a message: strings and numbers as they are, anything else as "<type>".
std::string KeyText(lua_State* L, int idx);
// "A.B.name" -> "name".
std::string LastPart(const std::string& path);
// Pushes the table at a dotted path, creating plain tables where nothing is.
void PushTableAt(lua_State* L, std::string_view path);
// Pops the value on top into `path` ("A.B.name"), creating the tables before the last part.
void RawStore(lua_State* L, const std::string& path);

}  // namespace luab::detail
