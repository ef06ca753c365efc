#pragma once
// The script host's own types as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddScriptLuaExports(luab::Registrars& out);

}  // namespace brix
