#pragma once
// Keeps loaded assets alive while no bundle owns them: built-in resources, and the objects of a
// bundle released without its objects. UnloadUnusedAssets drops those that no live scene object
// references any more.
#include <memory>
#include <vector>

#include "engine/Asset.h"

namespace engine {

class AssetStore {
 public:
  static void Keep(std::shared_ptr<Asset> a);
  // Marks it unloaded and forgets it; Refs to it turn null once its last owner lets go.
  static void Unload(Asset& a);
  // Drops every kept asset that no component field of a live scene object refers to, and that
  // nobody outside the store holds. Returns how many were dropped.
  static size_t UnloadUnusedAssets();
  static size_t KeptCount();
};

}  // namespace engine
