#pragma once
// The text filter as scripts see it (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddFilterLuaExports(luab::Registrars& out);

}  // namespace brix
