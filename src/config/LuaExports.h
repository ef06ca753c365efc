#pragma once
// The configuration and localization types as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddConfigLuaExports(luab::Registrars& out);

}  // namespace brix
