// The platform manifest: read, every bundle's dependencies walked, written back, read again.
#include <set>

#include "FuzzSupport.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<engine::BundleManifest> m;
  try {
    m = engine::BundleManifest::FromJson(brixfuzz::Text(data, size));
  } catch (const engine::AssetError&) {
    // A rejected manifest ends the run quietly; exceptions of other types still escape and count
    // as findings.
    return 0;
  }
  for (const auto& b : m->GetAllAssetBundles()) {
    auto all = m->GetAllDependencies(b);
    std::set<std::string> once(all.begin(), all.end());
    // The set drops duplicates, so equal sizes mean no repeat; the second test keeps a bundle out
    // of its own dependencies, even when bundles form a cycle.
    BRIX_FUZZ_CHECK(once.size() == all.size() && !once.count(b), "dependencies of '" + b + "' repeat");
  }
  const std::string written = m->ToJson();
  BRIX_FUZZ_CHECK(engine::BundleManifest::FromJson(written)->ToJson() == written,
                  "written back it reads differently: " + written);
  return 0;
}
