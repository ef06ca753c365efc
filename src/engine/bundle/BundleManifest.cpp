/*
 * Answers which bundles a bundle depends on, from one map of bundle names to direct dependencies,
 * and turns that map into JSON text and back.
 */
#include "engine/bundle/BundleManifest.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/Texture.h"

namespace engine {

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (const auto& [name, deps] : direct_) out.push_back(name);
  return out;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(const std::string& bundle) const {
  auto it = direct_.find(bundle);
  return it == direct_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> BundleManifest::GetAllDependencies(const std::string& bundle) const {
  std::vector<std::string> order;
  // Starting with the bundle itself keeps it out of its own list, and marking names before
  // descending ends the walk on a cycle.
  std::set<std::string> seen{bundle};
  std::function<void(const std::string&)> visit = [&](const std::string& b) {
    auto it = direct_.find(b);
    if (it == direct_.end()) return;
    for (const auto& d : it->second) {
      if (!seen.insert(d).second) continue;
      visit(d);
      // Added after its own dependencies: if a needs b and c, and b needs c, the answer for a is
      // c, b.
      order.push_back(d);
    }
  };
  visit(bundle);
  return order;
}

std::shared_ptr<BundleManifest> BundleManifest::FromJson(std::string_view json) {
  try {
    auto j = nlohmann::json::parse(json);
    return std::make_shared<BundleManifest>(
        j.at("bundles").get<std::map<std::string, std::vector<std::string>>>());
  } catch (const nlohmann::json::exception& e) {
    // Malformed text, a missing "bundles" and values of the wrong type all end here.
    throw AssetError(std::string("not a bundle manifest: ") + e.what());
  }
}

std::string BundleManifest::ToJson() const {
  // Starts as an object so that an empty manifest writes {} and not null, which FromJson would
  // reject.
  nlohmann::ordered_json bundles = nlohmann::ordered_json::object();
  for (const auto& [name, deps] : direct_) bundles[name] = deps;
  return nlohmann::ordered_json{{"bundles", bundles}}.dump(1, '\t');
}

}  // namespace engine
