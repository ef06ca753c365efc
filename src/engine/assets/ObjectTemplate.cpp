/*
 * Copies a stored object tree into the scene and finds the assets it refers to. The parsed data is
 * shared and const, so one template can serve many copies. The bundle lookups that ResolveAsset
 * goes through live here as well.
 */
#include "engine/assets/ObjectTemplate.h"

#include "engine/assets/LoadedBundles.h"
#include "engine/assets/Resources.h"

namespace engine {

ObjectTemplate::ObjectTemplate(std::shared_ptr<const ParsedTemplate> parsed, std::string bundle,
                               std::vector<std::string> dependencies)
    : parsed_(std::move(parsed)), bundle_(std::move(bundle)), dependencies_(std::move(dependencies)) {}

LoadedBundleLookups& LoadedBundles() {
  // Created on the first call, so code that installs the lookups during static initialization
  // finds them ready.
  static LoadedBundleLookups lookups;
  return lookups;
}

Ref<Asset> ObjectTemplate::ResolveAsset(const std::string& path, AssetKind kind) const {
  auto inBundle = [&](const std::string& name) -> Ref<Asset> {
    const auto lookup = LoadedBundles().inBundle;
    // A built-in resource has no bundle name, and a program without bundle code has no lookup;
    // both go on to Resources.
    return name.empty() || !lookup ? nullptr : lookup(name, path, kind);
  };
  if (auto a = inBundle(bundle_)) return a;
  for (const auto& d : dependencies_)
    if (auto a = inBundle(d)) return a;
  return Resources::Load(path, kind);
}

Vector2 ObjectTemplate::StoredRootSize() const {
  // A stored value of another type than Vector2 also ends in the default.
  if (const FieldValue* v = ComponentRegistry::StoredRootField(*parsed_, "sizeDelta"))
    if (auto* size = std::get_if<Vector2>(v)) return *size;
  return {100, 100};  // a new LayoutRect's size delta
}

SceneObject* ObjectTemplate::Instantiate(SceneObject* parent) const {
  return ComponentRegistry::Build(
      *parsed_, [this](const std::string& p, AssetKind k) { return ResolveAsset(p, k); }, parent);
}

SceneObject* Instantiate(const SceneObject& original, SceneObject* parent) {
  return ComponentRegistry::Copy(original, parent);
}

}  // namespace engine
