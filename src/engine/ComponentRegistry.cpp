#include "engine/ComponentRegistry.h"

#include <map>
#include <mutex>

namespace engine {

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<ComponentInfo>, std::less<>> byName;
  std::map<std::type_index, ComponentInfo*> byType;
  std::vector<void (*)()> registrars;
};
Registry& registry() {
  static Registry r;
  return r;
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
  if (slot) {
    r.byType.erase(slot->type);
    *slot = std::move(info);
  } else {
    slot = std::make_unique<ComponentInfo>(std::move(info));
  }
  r.byType[slot->type] = slot.get();
  return *slot;
}

void ComponentRegistry::AddRegistrar(void (*fn)()) {
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto* f : r.registrars)
      if (f == fn) return;
    r.registrars.push_back(fn);
  }
  fn();
}

const ComponentInfo* ComponentRegistry::Find(std::string_view typeName) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byName.find(typeName);
  return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentInfo*> ComponentRegistry::All() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<const ComponentInfo*> out;
  for (const auto& [name, info] : r.byName) out.push_back(info.get());
  return out;
}

std::shared_ptr<const ParsedTemplate> ComponentRegistry::Parse(std::string_view, std::string_view name) {
  throw TemplateError("template " + std::string(name) + ": template reading is not built in yet");
}
std::vector<AssetReference> ComponentRegistry::AssetReferences(const ParsedTemplate&) { return {}; }
SceneObject* ComponentRegistry::Build(const ParsedTemplate&, const AssetResolver&, SceneObject*) {
  throw TemplateError("template reading is not built in yet");
}
SceneObject* ComponentRegistry::Copy(const SceneObject&, SceneObject*) {
  throw TemplateError("object copies are not built in yet");
}
std::string ComponentRegistry::Write(const SceneObject&) { return "{}"; }

}  // namespace engine
