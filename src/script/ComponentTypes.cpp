// The script host's view of the component kinds, made from the kinds' own declarations: the
// ComponentType values and the kind map behind LuaInterface's lookups by id.
#include <map>
#include <stdexcept>

#include "engine/ComponentRegistry.h"
#include "script/BrixLuaEngine.h"
#include "script/ComponentType.h"
#include "script/ScriptComponents.h"
#include "ui/WidgetComponents.h"

namespace brix {

// Has to run before KindsWithIds() is read: the names and the kind map are each built once, so a
// kind registered later would be missing from both.
void RegisterKindsWithIds() {
  RegisterWidgetComponents();
  RegisterScriptComponents();
}

// Kinds and reserved ids go through one check, so a kind that declares 28 clashes with the
// reserved 28. The ordered map returns the rows by ascending id, whatever the input order.
std::vector<ComponentTypeName> MakeComponentTypeNames(std::span<const engine::ComponentInfo* const> kinds,
                                                      std::span<const ReservedKindId> reserved) {
  std::map<int, ComponentTypeName> byId;
  std::map<std::string, std::string> holders;  // enumeration name -> who declared it
  auto add = [&](int id, std::string name, const std::string& holder) {
    // emplace leaves an existing row alone, so on a clash `at` is the first declaration and its
    // name leads through `holders` to whoever made it.
    auto [at, fresh] = byId.emplace(id, ComponentTypeName{id, name});
    if (!fresh)
      throw std::logic_error("kind id " + std::to_string(id) + " is declared twice, by " +
                             holders[at->second.name] + " and by " + holder);
    // Catches what the id check cannot: one name under two different ids.
    auto [named, freshName] = holders.emplace(name, holder);
    if (!freshName)
      throw std::logic_error("the kind id name '" + name + "' is declared twice, by " + named->second +
                             " and by " + holder);
  };
  for (const engine::ComponentInfo* k : kinds)
    add(k->kindId, k->kindIdName.empty() ? k->typeName : k->kindIdName, "kind '" + k->typeName + "'");
  for (const ReservedKindId& r : reserved) add(r.value, r.name, "the reserved id " + std::to_string(r.value));
  std::vector<ComponentTypeName> out;
  for (auto& [id, row] : byId) out.push_back(std::move(row));
  return out;
}

const std::vector<ComponentTypeName>& ComponentTypeNames() {
  // A throw leaves the static unset, so the next call builds the list again.
  static const std::vector<ComponentTypeName> names = [] {
    RegisterKindsWithIds();
    return MakeComponentTypeNames(engine::ComponentRegistry::KindsWithIds(), kReservedKindIds);
  }();
  return names;
}

const std::map<int, ComponentKind>& BrixLuaEngine::kComponentTypes() {
  static const std::map<int, ComponentKind> types = [] {
    // Also runs the registrations the loop below depends on.
    ComponentTypeNames();  // refuses an id or a name declared twice
    std::map<int, ComponentKind> out;
    // Reserved ids get no entry, so FindComponentType(31) returns nullptr although ComponentType
    // has a value for it.
    for (const engine::ComponentInfo* k : engine::ComponentRegistry::KindsWithIds())
      out.emplace(k->kindId, ComponentKind{k->typeName, k->is, k->create});
    return out;
  }();
  return types;
}

const ComponentKind* BrixLuaEngine::FindComponentType(int id) {
  const auto& types = kComponentTypes();
  auto it = types.find(id);
  return it == types.end() ? nullptr : &it->second;
}

}  // namespace brix
