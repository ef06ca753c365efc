#pragma once
// The assets of loaded bundles, as templates and scene files of this folder see them: they
// resolve their asset references there before the built-in resources. The bundle folder, above
// this one, installs the two lookups (Bundle.cpp, when the program starts); a program without
// bundle code has none, and then no bundle can be loaded either.
#include <string>

#include "engine/Asset.h"

namespace engine {

struct LoadedBundleLookups {
  // The asset at `path` of `kind` in the loaded bundle named `bundle`, or null.
  Ref<Asset> (*inBundle)(const std::string& bundle, const std::string& path, AssetKind kind) = nullptr;
  // The asset at `path` of `kind` in the first loaded bundle that holds it, or null.
  Ref<Asset> (*inAnyBundle)(const std::string& path, AssetKind kind) = nullptr;
};

LoadedBundleLookups& LoadedBundles();

}  // namespace engine
