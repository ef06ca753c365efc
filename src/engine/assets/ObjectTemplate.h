#pragma once
// An object tree stored as data (a template), copied into the scene by Instantiate. Its asset
// references are resolved when it is copied: in its own bundle, then in the bundles it depends
// on, then among the built-in resources.
#include <memory>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/ComponentRegistry.h"

namespace engine {

class ObjectTemplate final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::ObjectTemplate;
  // `bundle` is the name of the bundle it came from ("" for a built-in resource), `dependencies`
  // that bundle's dependencies.
  ObjectTemplate(std::shared_ptr<const ParsedTemplate> parsed, std::string bundle = {},
                 std::vector<std::string> dependencies = {});
  AssetKind kind() const override { return kKind; }

  const ParsedTemplate& parsed() const { return *parsed_; }
  const std::string& bundleName() const { return bundle_; }

  // The size stored in the root's layout rectangle (its size delta): what the template measures
  // before anything places it. A root without one has the default rectangle's size.
  Vector2 StoredRootSize() const;
  // A new copy under `parent` (nullptr: a root of the active scene).
  SceneObject* Instantiate(SceneObject* parent = nullptr) const;
  // Where its asset references lead.
  Ref<Asset> ResolveAsset(const std::string& path, AssetKind kind) const;

 private:
  std::shared_ptr<const ParsedTemplate> parsed_;
  std::string bundle_;
  std::vector<std::string> dependencies_;
};

// A copy of a live object and its children (see ComponentRegistry::Copy).
SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);

}  // namespace engine
