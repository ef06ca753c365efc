// The bundle index: lines "asset path:bundle".
#include <unordered_map>

#include "FuzzSupport.h"
#include "resources/BrixReleaseBundleManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brixfuzz::App();  // quiet logs: bad lines are reported
  std::unordered_map<uint32_t, std::string> index;
  brix::BrixReleaseBundleManager::ParseIndex(brixfuzz::Text(data, size), index);
  for (const auto& [hash, bundle] : index)
    BRIX_FUZZ_CHECK(bundle.find_first_of(":\n") == std::string::npos, "a bundle name holds a separator");
  return 0;
}
