#pragma once
// The widgets and effects as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddUiLuaExports(luab::Registrars& out);

}  // namespace brix
