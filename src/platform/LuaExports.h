#pragma once
// The platform services as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddPlatformLuaExports(luab::Registrars& out);

}  // namespace brix
