#pragma once
// A resource agent: what the resource manager forwards every request to. Asset kinds travel as
// engine::AssetKind (AssetKind::Any for "any engine object"); the typed helpers below are what
// callers use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace brix {

class IBrixResAgent {
 public:
  virtual ~IBrixResAgent() = default;

  virtual void Init() = 0;
  // The asset of that kind, or none.
  virtual engine::Ref<engine::Asset> LoadAsset(const std::string& path, engine::AssetKind kind) = 0;
  // Calls `callback` once with the asset of that kind, or with none.
  virtual void LoadAssetAsync(const std::string& path, engine::AssetKind kind,
                              std::function<void(engine::Ref<engine::Asset>)> callback) = 0;
  // The bytes of the script chunk, or none.
  virtual std::optional<std::vector<uint8_t>> LoadLuaCode(const std::string& path) = 0;
  virtual void ClearAll() = 0;

  template <engine::AssetType T>
  engine::Ref<T> LoadAsset(const std::string& path) {
    return engine::Ref<T>(dynamic_cast<T*>(LoadAsset(path, T::kKind).get()));
  }
  template <engine::AssetType T>
  void LoadAssetAsync(const std::string& path, std::function<void(engine::Ref<T>)> callback) {
    if (!callback) return;
    LoadAssetAsync(path, T::kKind, [cb = std::move(callback)](engine::Ref<engine::Asset> a) {
      cb(engine::Ref<T>(dynamic_cast<T*>(a.get())));
    });
  }
};

}  // namespace brix
