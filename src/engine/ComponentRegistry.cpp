/*
 * Keeps the process-wide table of component kinds that templates, copies and scripts are described
 * by. Registration functions fill it through Add and AddBase, and lookups by name, type or kind id
 * first make sure the engine's own kinds are in. One mutex guards the whole table, while the
 * descriptions it hands out are plain pointers into it.
 */
#include "engine/ComponentRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/Log.h"
#include "engine/ParsedTemplate.h"

namespace engine {

namespace {

// byName owns the descriptions and byType points into them. Bases sit in a map of their own, which
// is why Find and All do not return them.
struct Registry {
  // Recursive because registrars run with the lock held and call Add, which locks again.
  std::recursive_mutex mutex;
  std::map<std::string, std::unique_ptr<ComponentInfo>, std::less<>> byName;
  std::map<std::type_index, ComponentInfo*> byType;
  std::map<std::string, ComponentInfo, std::less<>> bases;
  std::vector<void (*)()> registrars;
};
Registry& registry() {
  static Registry r;
  return r;
}

// The engine's own kinds, registered through the registrar list before the first lookup.
void EnsureEngineKinds() {
  // A registrar run from here must not call Find, All or KindsWithIds: that would enter this
  // call_once again before it has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto* fn : EngineComponentRegistrars()) {
      r.registrars.push_back(fn);
      fn();
    }
  });
}

}  // namespace

const FieldInfo* ComponentInfo::FindField(std::string_view name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

ComponentInfo& ComponentRegistry::Add(ComponentInfo info) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto& slot = r.byName[info.typeName];
  if (slot && slot->type != info.type)
    throw std::logic_error("component kind '" + info.typeName + "' is registered twice, by two types");
  if (slot) {
    // The description is overwritten in place, so pointers to it handed out earlier stay valid,
    // but pointers to its old fields do not.
    r.byType.erase(slot->type);
    *slot = std::move(info);
  } else {
    slot = std::make_unique<ComponentInfo>(std::move(info));
  }
  // A type registered under two names is found by type as the later one.
  r.byType[slot->type] = slot.get();
  return *slot;
}

void ComponentRegistry::AddBase(ComponentInfo info) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.bases.insert_or_assign(info.typeName, std::move(info));
}

std::vector<const ComponentInfo*> ComponentRegistry::KindsWithIds() {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentInfo*> out;
  for (const auto& [name, info] : r.byName)
    if (info->kindId >= 0) out.push_back(info.get());
  for (const auto& [name, info] : r.bases)
    if (info.kindId >= 0) out.push_back(&info);
  // Stable, so kinds sharing an id keep their order: registered kinds by name, then bases by name.
  std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->kindId < b->kindId; });
  return out;
}

void ComponentRegistry::AddRegistrar(void (*fn)()) {
  // The engine's kinds go in first, so by the time fn runs it may look them up.
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto* f : r.registrars)
    if (f == fn) return;
  // Listed before it runs, so a registrar that adds itself again returns at the check above
  // instead of recursing.
  r.registrars.push_back(fn);
  fn();
}

void ComponentRegistry::DocumentFields(
    ComponentInfo& info, std::initializer_list<std::pair<std::string_view, std::string_view>> docs) {
  for (const auto& entry : docs) {
    const std::string_view field = entry.first, doc = entry.second;
    // Names must match exactly. Entries before an unknown name have already been written when the
    // error is thrown.
    auto it = std::find_if(info.fields.begin(), info.fields.end(),
                           [field](const FieldInfo& f) { return f.name == field; });
    if (it == info.fields.end())
      throw std::logic_error("component kind '" + info.typeName + "' has no field '" + std::string(field) +
                             "' to document");
    it->doc = doc;
  }
}

void ComponentRegistry::Document(
    std::string_view typeName, std::string_view doc,
    std::initializer_list<std::pair<std::string_view, std::string_view>> fieldDocs) {
  // Called from registration functions, also the engine's own while they run: no lookup that
  // would run them again.
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(typeName);
  if (it == r.byName.end())
    throw std::logic_error("component kind '" + std::string(typeName) +
                           "' is not registered, so it cannot be documented");
  if (!doc.empty()) it->second->doc = doc;
  DocumentFields(*it->second, fieldDocs);
}

const ComponentInfo* ComponentRegistry::Find(std::string_view typeName) {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(typeName);
  return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Matches the exact type only: a class derived from a registered kind is not found through its
  // base.
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentInfo*> ComponentRegistry::All() {
  EnsureEngineKinds();
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentInfo*> out;
  // In name order, since byName is a sorted map.
  for (const auto& [name, info] : r.byName) out.push_back(info.get());
  return out;
}

const ComponentInfo& detail::InfoOf(const Component& c) {
  // typeid of the reference gives the object's dynamic type, so a component held as a Component
  // still finds its own kind.
  const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(c)));
  if (!info)
    throw TemplateError("object '" + (c.sceneObject() ? c.sceneObject()->Path() : std::string()) +
                        "': component kind '" + c.TypeName() + "' is not registered");
  return *info;
}

}  // namespace engine
