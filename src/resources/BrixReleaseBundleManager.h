#pragma once
// The resource agent behind BrixResMgr: the index bundle says which bundle file holds which
// asset, the platform manifest bundle which bundles a bundle needs; bundles and assets load at
// once or over frames and stay cached, keyed by path hash, until ClearAll.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Task.h"
#include "engine/assets/BundleManifest.h"
#include "engine/bundle/Bundle.h"
#include "resources/IBrixResAgent.h"

namespace brix {

struct BrixResError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BrixReleaseBundleManager final : public IBrixResAgent {
 public:
  static constexpr const char* INDEX_FILE = "bundleindex";

  struct AssetLoadInfo {
    std::string assetPath;
    std::string mainBundle;  // "" when the path is not indexed
    std::vector<std::string> dependencies;
  };

  // Run at the end of ClearAll: a full garbage collection of the script runtime, set by the
  // script host.
  static inline std::function<void()> collectScriptGarbage;

  void Init() override;
  engine::Ref<engine::Asset> LoadAsset(const std::string& path, engine::AssetKind kind) override;
  void LoadAssetAsync(const std::string& path, engine::AssetKind kind,
                      std::function<void(engine::Ref<engine::Asset>)> callback) override;
  std::optional<std::vector<uint8_t>> LoadLuaCode(const std::string& path) override;
  void ClearAll() override;
  using IBrixResAgent::LoadAsset;
  using IBrixResAgent::LoadAssetAsync;

  // Fills `index` from the index text (lines "asset path:bundle file name"), reporting bad and
  // repeated lines.
  static void ParseIndex(std::string_view text, std::unordered_map<uint32_t, std::string>& index);

  // For tests and tools: what is held.
  bool HoldsBundle(const std::string& name) const;
  bool HoldsAsset(const std::string& path) const;
  size_t indexSize() const { return _bundles_index.size(); }
  const engine::BundleManifest* manifest() const { return _manifest.get(); }

 private:
  void InitAndLoadManifestFile();
  void InitAndLoadIndexFile();
  engine::Ref<engine::Bundle> LoadBundleSync(const std::string& bundleName);
  engine::Ref<engine::Asset> Load(const std::string& assetPath, engine::AssetKind kind);
  std::string GetAssetOfBundleFileName(const std::string& assetPath) const;
  AssetLoadInfo GetAssetLoadInfo(const std::string& assetPath) const;
  engine::Task LoadAssetTask(std::string assetPath, engine::AssetKind kind,
                             std::function<void(engine::Ref<engine::Asset>)> callback);
  engine::Task LoadBundleAsyncTask(std::string bundleName);
  // The bundle file's path under the current root. Names that would leave the folder are
  // never opened (they fail like a missing file).
  std::string BundlePath(const std::string& bundleName) const;
  void Release(const std::string& bundleName, engine::Bundle* bundle, bool withObjects);

  std::unordered_map<uint32_t, engine::Ref<engine::Asset>> _resources;
  std::unordered_map<uint32_t, engine::Ref<engine::Bundle>> _bundles;
  std::unordered_map<uint32_t, std::string> _bundles_index;
  engine::Ref<engine::BundleManifest> _manifest;
  // Asynchronous bundle loads under way, so a second request for the same bundle joins the
  // first instead of being refused by the engine.
  std::unordered_map<uint32_t, std::shared_ptr<engine::BundleRequest>> _loading;
};

}  // namespace brix
