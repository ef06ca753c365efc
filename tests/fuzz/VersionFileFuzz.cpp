// The version file: read, written back, read again, and the version queries on what was read.
#include <set>

#include "FuzzSupport.h"
#include "update/BrixVersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Traits = brix::JsonTraits<std::optional<brix::BrixVersionInfo>>;
  std::optional<brix::BrixVersionInfo> v;
  try {
    v = Traits::Read(brixfuzz::Text(data, size));
  } catch (const brix::JsonError&) {
    return 0;
  }
  const std::string written = Traits::Write(v);
  BRIX_FUZZ_CHECK(Traits::Read(written) == v, "written back it reads differently: " + written);
  if (!v) return 0;
  try {
    v->GetVersionLong();
  } catch (const std::logic_error&) {
  }
  try {
    v->GetVersionDigitArray();
  } catch (const std::logic_error&) {
  }
  // Against itself a version lacks nothing, unless it lists a bundle twice (the first wins).
  std::set<std::optional<std::string>> names;
  bool repeated = false;
  if (v->bundles)
    for (const auto& b : *v->bundles) repeated |= !names.insert(b.bundle_name).second;
  BRIX_FUZZ_CHECK(repeated || v->GetUpdateBundleInfo(*v).empty(), "a version lacks bundles of its own");
  return 0;
}
