#pragma once
// The one entry point through which the shell and the scripts load assets, object templates and
// script code by path. It forwards every request to its resource agent (the bundle loader) and
// hosts the agent's frame tasks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BrixSingleton.h"
#include "engine/Asset.h"
#include "resources/IBrixResAgent.h"

namespace brix {

class BrixResMgr : public BrixSingleton<BrixResMgr> {
 public:
  // Not consulted by the shell; scripts read and set it.
  bool DEBUG_BUNDLE = false;

  // True: bundles are read from the package data folder; false: from the writable data folder.
  bool FromStreamingPath() const { return fromStreamingPath_; }
  bool IsInited() const { return inited; }

  void Init(bool fromStreamingPath);
  void ClearAll();

  engine::Ref<engine::Asset> LoadAsset(const std::string& path, engine::AssetKind kind);
  template <engine::AssetType T>
  engine::Ref<T> LoadAsset(const std::string& path) {
    return engine::Ref<T>(dynamic_cast<T*>(LoadAsset(path, T::kKind).get()));
  }
  template <engine::AssetType T>
  void LoadAssetAsync(const std::string& path, std::function<void(engine::Ref<T>)> callback) {
    resAgent->LoadAssetAsync<T>(path, std::move(callback));
  }
  // A synchronous load handed to a callback (which may be empty).
  template <engine::AssetType T>
  void LoadAssetSyncCallback(const std::string& path, std::function<void(engine::Ref<T>)> callback) {
    auto result = LoadAsset<T>(path);
    if (callback) callback(result);
  }
  // A new copy, at the top of the current scene, of the object template at `path`. Throws
  // BrixResError when there is no such template.
  engine::SceneObject* Instantiate(const std::string& path);
  std::optional<std::vector<uint8_t>> LoadLuaCode(const std::string& path);

  IBrixResAgent& agent() { return *resAgent; }

  // Loads that found nothing at their path, in this process (main thread): what a strict run
  // fails on.
  static uint64_t MissingAssets() { return missingAssets_; }
  // Logs the error of an asset a script asked for and did not get, naming the script's line
  // (`where`, from scriptLocation when the script asked); an asynchronous load counts it here.
  static void ReportMissing(const std::string& path, const std::string& what, const std::string& where,
                            bool count = false);
  // Where the script that is calling the host stands ("demo/effects:19"), or "" outside a
  // script; the script host sets it.
  static inline std::function<std::string()> scriptLocation;

 protected:
  void InitOnCreate() override;

 private:
  std::unique_ptr<IBrixResAgent> resAgent;
  bool fromStreamingPath_ = false;
  static inline uint64_t missingAssets_ = 0;
  // Between Init and ClearAll (hides the singleton base's flag of the same name on purpose:
  // this one is the resource manager's own state).
  bool inited = false;
};

}  // namespace brix
