#pragma once
// The engine's types as scripts see them, under the global Engine (EngineExports.cpp).
#include "luabind/Registrars.h"

namespace luab {

void AddEngineExports(Registrars& out);

}  // namespace luab
