#pragma once
// The content update's types as scripts see them (LuaExports.cpp).
#include "luabind/Registrars.h"

namespace brix {

void AddUpdateLuaExports(luab::Registrars& out);

}  // namespace brix
