/*
 * Gathers the registration functions of all folders into one table keyed by type name, then runs
 * those that the configured lists ask for on a given Lua state. The table is built once, on first
 * use, and shared by later installs.
 */
#include "script/ScriptExports.h"

#include <set>

#include "config/LuaExports.h"
#include "core/LuaExports.h"
#include "engine/Log.h"
#include "filter/LuaExports.h"
#include "luabind/EngineExports.h"
#include "luabind/LuaState.h"
#include "platform/LuaExports.h"
#include "resources/LuaExports.h"
#include "save/LuaExports.h"
#include "script/LuaExports.h"
#include "script/LuaGenConfig.h"
#include "ui/LuaExports.h"
#include "update/LuaExports.h"

namespace brix {

const luab::Registrars& ScriptRegistrars() {
  // One entry per folder that registers script types; a new type goes into its folder's file.
  static const luab::Registrars table = [] {
    luab::Registrars t;
    luab::AddEngineExports(t);
    AddCoreLuaExports(t);
    AddFilterLuaExports(t);
    AddSaveLuaExports(t);
    AddResourcesLuaExports(t);
    AddConfigLuaExports(t);
    AddUiLuaExports(t);
    AddUpdateLuaExports(t);
    AddPlatformLuaExports(t);
    AddScriptLuaExports(t);
    return t;
  }();
  return table;
}

void InstallScriptExports(luab::State& state) {
  state.SetMemberFilter(&LuaGenConfig::IsBlackListed);
  const auto& registrars = ScriptRegistrars();
  std::set<std::string> done;
  for (const auto* list : {&LuaGenConfig::LuaCallHost(), &LuaGenConfig::ExportedTypes()})
    for (const LuaGenHostType& type : *list) {
      // The missing test comes before the insert, so an entry marked missing does not use up its
      // name for the second list. A name found in both lists is installed once, at its first
      // place.
      if (*type.missing || !done.insert(type.name).second) continue;
      auto it = registrars.find(type.name);
      if (it == registrars.end()) {
        engine::Log::WarningF("Script export {0} has no registration", type.name);
        continue;
      }
      it->second(state);
    }
}

}  // namespace brix
