#pragma once
// The engine's types as scripts see them, under the global Engine (EngineExports.cpp).
#include "luabind/Registrars.h"

namespace luab {

void AddEngineExports(Registrars& out);

// Engine types no export-list entry names but that members of exported types take or give; the
// registrations of those members call these first (each registers once per state).
void RegisterObjectTemplate(State& s);
void RegisterLanguageId(State& s);

}  // namespace luab
