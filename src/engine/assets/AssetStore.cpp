/*
 * Holds owning pointers to assets in one list shared by the whole process. Keep adds to it, Unload
 * removes one asset, and UnloadUnusedAssets sweeps out those that neither scene fields nor other
 * owners need.
 */
#include "engine/assets/AssetStore.h"

#include <mutex>
#include <set>

#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/assets/AppScope.h"

namespace engine {

namespace {
std::vector<std::shared_ptr<Asset>>& kept() {
  static std::vector<std::shared_ptr<Asset>> k;
  static AppScope scope;
  // Checked on each access, so assets left by an app that has ended are dropped before the list is
  // used.
  if (scope.Renew()) {
    k.clear();
  }
  return k;
}

void CollectReferenced(const SceneObject& o, std::set<const Object*>& out) {
  for (const auto& c : o.components()) {
    // typeid on a reference gives the component's actual class, which is the key to its field
    // list.
    const Component& component = *c;
    const ComponentInfo* info = ComponentRegistry::Find(std::type_index(typeid(component)));
    if (!info) continue;
    for (const auto& f : info->fields) {
      if (f.kind != FieldKind::Asset) continue;
      FieldValue v = f.get(component);
      if (auto* r = std::get_if<Ref<Object>>(&v)) out.insert(r->get());
      if (auto* l = std::get_if<FieldList>(&v))
        for (const auto& e : *l)
          if (auto* r = std::get_if<Ref<Object>>(&e)) out.insert(r->get());
    }
  }
  for (const auto& ch : o.children()) CollectReferenced(*ch, out);
}
}  // namespace

void AssetStore::Keep(std::shared_ptr<Asset> a) {
  if (a && !a->unloaded_) kept().push_back(std::move(a));
}

void AssetStore::Unload(Asset& a) {
  // Marked before the erase, which may release the last owner and destroy the asset.
  a.unloaded_ = true;
  std::erase_if(kept(), [&](const auto& k) { return k.get() == &a; });
}

size_t AssetStore::UnloadUnusedAssets() {
  std::set<const Object*> used;
  if (App* app = App::Get())
    for (Scene* s : {&app->persistentScene(), &app->activeScene()})
      for (const auto& r : s->roots()) CollectReferenced(*r, used);
  size_t before = kept().size();
  std::erase_if(kept(), [&](const auto& a) {
    // A count of 1 is the store's own pointer; 2 or more means somebody else still owns the asset.
    if (used.count(a.get()) || a.use_count() > 1) return false;
    a->unloaded_ = true;
    return true;
  });
  return before - kept().size();
}

size_t AssetStore::KeptCount() { return kept().size(); }

}  // namespace engine
