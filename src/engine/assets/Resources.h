#pragma once
// Built-in resources: files in the package's Resources/ folder, looked up by their path without
// the file ending ("AndroidAppConfig" is Resources/AndroidAppConfig.json, "scenes/Game" a scene
// file, "LoadingCanvas" an object template). The kind asked for picks the endings tried.
#include <string>

#include "engine/Asset.h"

namespace engine {

class Resources {
 public:
  // The asset, or null (no message) when there is none of that kind. A file that exists but
  // cannot be read as the kind is logged as an error and gives null.
  static Ref<Asset> Load(const std::string& name, AssetKind kind = AssetKind::Any);
  template <AssetType T>
  static Ref<T> Load(const std::string& name) {
    return Ref<T>(dynamic_cast<T*>(Load(name, T::kKind).get()));
  }
  // The file a name would load as that kind, or "" when there is none.
  static std::string FindFile(const std::string& name, AssetKind kind);
  // Forgets what was loaded (the assets stay alive while referenced).
  static void Clear();
};

}  // namespace engine
