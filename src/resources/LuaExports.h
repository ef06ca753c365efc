#pragma once
// The resource manager as scripts see it (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddResourcesLuaExports(luab::Registrars& out);

}  // namespace brix
