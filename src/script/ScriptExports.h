#pragma once
// Installs the script surface into a Lua environment: every type named in LuaGenConfig's lists
// that this build has, through the registration function of that name.
#include "luabind/Registrars.h"

namespace brix {

using ScriptRegistrar = luab::Registrar;

// Registration functions by the global name of the type they register, gathered from the
// LuaExports.cpp of every folder.
const luab::Registrars& ScriptRegistrars();
void InstallScriptExports(luab::State& state);

}  // namespace brix
