#pragma once
// The application core's types as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddCoreLuaExports(luab::Registrars& out);

}  // namespace brix
