#pragma once
// Writes small bundle sets for the configuration tests: content bundles, the bundle index and the
// platform manifest, in the layout the resource manager reads.
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace configtest {

struct BundleAsset {
  std::string path;  // asset path, "BrixConfigs/BrixStaticConfig"
  engine::AssetKind kind;
  std::string bytes;
};

struct TestBundle {
  std::string name;
  std::vector<BundleAsset> assets;
  std::vector<std::string> dependencies;
};

// Into `bundlesDir` (created when missing), with the manifest for Android.
void WriteBundleSet(const std::string& bundlesDir, const std::vector<TestBundle>& bundles);

// The text of a file under the source tree.
std::string SourceFile(const std::string& relativePath);

}  // namespace configtest
