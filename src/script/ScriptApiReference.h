#pragma once
// The script API reference: every type the export list installs, with each member's kind,
// signature and doc string, generated from the binding itself. `brix-player --api-reference`
// prints it; docs/script-api.md (Markdown) and docs/brix-api.lua (definitions for Lua language
// servers) are its committed copies.
#include <string>

#include "luabind/LuaState.h"

namespace brix {

// What a fresh script environment offers, in the given format. Needs a running engine::App
// (some registrations reach services that live on scene objects).
std::string ScriptApiReference(luab::ApiFormat format);

// The command that writes the committed copies again.
inline constexpr const char* kApiReferenceCommand = "bash scripts/api-reference.sh";

}  // namespace brix
