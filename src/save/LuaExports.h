#pragma once
// The local save store as scripts see it (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddSaveLuaExports(luab::Registrars& out);

}  // namespace brix
