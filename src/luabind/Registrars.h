#pragma once
// Script registration functions by the global name of the type they register. Each shell folder
// adds its own in its LuaExports.cpp; the script host's export list decides which it installs.
#include <map>
#include <string>

namespace luab {

class State;

using Registrar = void (*)(State&);
using Registrars = std::map<std::string, Registrar>;

}  // namespace luab
