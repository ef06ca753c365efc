// The static configuration file: read, written back, read again.
#include "FuzzSupport.h"
#include "config/BrixStaticConfigData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Traits = brix::JsonTraits<brix::BrixStaticConfigData>;
  brixfuzz::App();  // quiet logs: skipped members are reported as warnings
  brix::BrixStaticConfigData c;
  try {
    c = Traits::Read(brixfuzz::Text(data, size));
  } catch (const brix::JsonError&) {
    return 0;
  }
  const std::string written = Traits::Write(c);
  BRIX_FUZZ_CHECK(Traits::Read(written) == c, "written back it reads differently: " + written);
  return 0;
}
