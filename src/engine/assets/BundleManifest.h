#pragma once
// The dependency table of a set of bundles, the one object of the platform manifest bundle
// (asset name kManifestObjectName): bundle name -> the bundles it uses directly.
#include <map>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace engine {

class BundleManifest final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::BundleManifest;
  static constexpr const char* kManifestObjectName = "BundleManifest";
  // The longest chain of bundles needing one another that a manifest may hold; a game's chains
  // are a few bundles long.
  static constexpr size_t kMaxDependencyChain = 1000;
  explicit BundleManifest(std::map<std::string, std::vector<std::string>> direct)
      : direct_(std::move(direct)) {}
  AssetKind kind() const override { return kKind; }

  std::vector<std::string> GetAllAssetBundles() const;
  std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
  // Every bundle `bundle` needs, directly or not, in load order (a bundle after everything it
  // needs); empty for an empty or unknown name. A cycle does not loop.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

  // {"bundles": {"ui": ["common"], "common": []}}; throws AssetError, also for a chain longer
  // than kMaxDependencyChain.
  static std::shared_ptr<BundleManifest> FromJson(std::string_view json);
  std::string ToJson() const;

 private:
  std::map<std::string, std::vector<std::string>> direct_;
};

}  // namespace engine
