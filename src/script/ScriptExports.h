#pragma once
// Installs the script surface into a Lua environment: every type named in LuaGenConfig's lists
// that this build has, through the registration function of that name.
#include <map>
#include <string>

namespace luab {
class State;
}

namespace brix {

using ScriptRegistrar = void (*)(luab::State&);

// Registration functions by the global name of the type they register.
const std::map<std::string, ScriptRegistrar>& ScriptRegistrars();
void InstallScriptExports(luab::State& state);

}  // namespace brix
