#include "script/ScriptExports.h"

#include <set>

#include "engine/Log.h"
#include "luabind/Bind.h"
#include "script/LuaGenConfig.h"
#include "script/ScriptExportClass.h"

namespace brix {

const std::map<std::string, ScriptRegistrar>& ScriptRegistrars() {
  static const std::map<std::string, ScriptRegistrar> table = [] {
    std::map<std::string, ScriptRegistrar> t;
    AddEngineRegistrars(t);
    AddShellRegistrars(t);
    return t;
  }();
  return table;
}

void InstallScriptExports(luab::State& state) {
  const auto& registrars = ScriptRegistrars();
  std::set<std::string> done;
  for (const auto* list : {&LuaGenConfig::LuaCallHost(), &LuaGenConfig::ExportedTypes()})
    for (const LuaGenHostType& type : *list) {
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
