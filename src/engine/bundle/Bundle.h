#pragma once
// A bundle: a zip archive of asset files with the table of contents "bundle.json":
//   {"name": "ui", "dependencies": ["common"],
//    "assets": {"UI/Login": {"kind": "ObjectTemplate", "entry": "UI/Login.template.json",
//                            "meta": {...}}}}
// Loaded bundles are owned by the engine until they are released. One file cannot be loaded
// twice at the same time, nor two bundles of the same name.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Asset.h"
#include "engine/bundle/AsyncOperation.h"

namespace engine {

struct BundleData;

class Bundle final : public Object {
 public:
  // The largest entry a bundle may hold; a game's largest asset (a music track, an atlas) is a
  // few tens of megabytes.
  static constexpr uint64_t kMaxEntrySize = 256ull << 20;

  // The bundle, or null after an error message naming the file and what is wrong with it.
  static Ref<Bundle> LoadFromFile(const std::string& path);
  // The bundle already loaded from that file, else LoadFromFile's answer; the file is opened once
  // for both.
  static Ref<Bundle> FindOrLoadFromFile(const std::string& path);
  // Reads the file on the loading thread. A file already loaded or being loaded fails at once.
  static std::shared_ptr<BundleRequest> LoadFromFileAsync(const std::string& path);
  static std::vector<Bundle*> AllLoaded();
  static Bundle* FindLoaded(std::string_view name);
  // The loaded bundle of that file, or null.
  static Bundle* FindLoadedFile(const std::string& path);
  static void UnloadAllBundles(bool unloadAllLoadedObjects);

  const std::string& name() const;
  const std::string& path() const { return path_; }
  const std::vector<std::string>& dependencies() const;
  bool Contains(const std::string& assetPath) const;
  // AssetKind::Any when it holds no such asset.
  AssetKind KindOf(const std::string& assetPath) const;
  std::vector<std::string> AllAssetNames() const;

  // The asset, loaded once and then answered from the bundle. Null without a message when the
  // bundle holds no asset of that path and kind; null with an error when its entry is damaged.
  Ref<Asset> LoadAsset(const std::string& assetPath, AssetKind kind = AssetKind::Any);
  template <AssetType T>
  Ref<T> LoadAsset(const std::string& assetPath) {
    return Ref<T>(dynamic_cast<T*>(LoadAsset(assetPath, T::kKind).get()));
  }
  std::shared_ptr<AssetRequest> LoadAssetAsync(const std::string& assetPath, AssetKind kind = AssetKind::Any);

  // Releases the bundle. With `unloadAllLoadedObjects` its assets are unloaded too; without,
  // they stay usable (kept until unused) and a later load of the bundle makes new ones.
  void Unload(bool unloadAllLoadedObjects);

  Bundle(std::shared_ptr<BundleData> data, std::string path, std::string key);  // use LoadFromFile
  ~Bundle() override;

 private:
  friend class AssetRequest;
  friend class BundleRequest;
  std::shared_ptr<Asset> Adopt(const std::string& key, std::shared_ptr<Asset> decoded);

  std::shared_ptr<BundleData> data_;
  std::string path_, key_;
  std::map<std::string, std::shared_ptr<Asset>> loaded_;  // by asset path and kind
};

}  // namespace engine
