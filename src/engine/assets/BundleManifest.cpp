#include "engine/assets/BundleManifest.h"

#include <algorithm>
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
  // Depth first with a stack of its own: a manifest's chains may be longer than the call stack
  // is deep. Each bundle comes after everything it needs.
  struct Step {
    const std::vector<std::string>* deps;
    size_t next;
    const std::string* name;
  };
  std::vector<std::string> order;
  // Most bundles need none: answered without the walk's allocations.
  if (auto it = direct_.find(bundle); it == direct_.end() || it->second.empty()) return order;
  std::set<std::string_view> seen{bundle};
  std::vector<Step> stack;
  auto enter = [&](const std::string& b) {
    auto it = direct_.find(b);
    stack.push_back({it == direct_.end() ? nullptr : &it->second, 0, &b});
  };
  enter(bundle);
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.deps && top.next < top.deps->size()) {
      const std::string& d = (*top.deps)[top.next++];
      if (seen.insert(d).second) enter(d);
      continue;
    }
    const std::string* done = top.name;
    stack.pop_back();
    if (!stack.empty()) order.push_back(*done);
  }
  return order;
}

namespace {

// The longest chain of bundles that need one another, from any bundle, counting a bundle that
// needs one already on the chain (a cycle) as the chain's end. Throws naming where it starts
// when longer than kMaxDependencyChain.
void CheckChains(const std::map<std::string, std::vector<std::string>>& direct) {
  struct Step {
    std::map<std::string, std::vector<std::string>>::const_iterator at;
    size_t next;
  };
  std::map<std::string_view, size_t> height;  // finished bundles: the longest chain they start
  std::set<std::string_view> onStack;
  std::vector<Step> stack;
  for (auto root = direct.begin(); root != direct.end(); ++root) {
    if (height.count(root->first)) continue;
    stack.push_back({root, 0});
    onStack.insert(root->first);
    while (!stack.empty()) {
      Step& top = stack.back();
      const auto& deps = top.at->second;
      if (top.next < deps.size()) {
        const std::string& d = deps[top.next++];
        auto it = direct.find(d);
        if (it != direct.end() && !height.count(d) && !onStack.count(d)) {
          stack.push_back({it, 0});
          onStack.insert(d);
        }
        continue;
      }
      size_t h = 1;
      for (const auto& d : deps)
        if (auto it = height.find(d); it != height.end()) h = std::max(h, it->second + 1);
      if (h > BundleManifest::kMaxDependencyChain)
        throw AssetError("the bundles that '" + top.at->first + "' needs form a chain of more than " +
                         std::to_string(BundleManifest::kMaxDependencyChain) + " bundles");
      height[top.at->first] = h;
      onStack.erase(top.at->first);
      stack.pop_back();
    }
  }
}

}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::FromJson(std::string_view json) {
  std::map<std::string, std::vector<std::string>> direct;
  try {
    auto j = nlohmann::json::parse(json);
    direct = j.at("bundles").get<std::map<std::string, std::vector<std::string>>>();
  } catch (const nlohmann::json::exception& e) {
    throw AssetError(std::string("not a bundle manifest: ") + e.what());
  }
  CheckChains(direct);
  return std::make_shared<BundleManifest>(std::move(direct));
}

std::string BundleManifest::ToJson() const {
  nlohmann::ordered_json bundles = nlohmann::ordered_json::object();
  for (const auto& [name, deps] : direct_) bundles[name] = deps;
  return nlohmann::ordered_json{{"bundles", bundles}}.dump(1, '\t');
}

}  // namespace engine
