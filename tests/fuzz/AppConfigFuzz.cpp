// The app configuration: read, written back, read again, and the version parts.
#include "FuzzSupport.h"
#include "core/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Traits = brix::JsonTraits<brix::AppConfig>;
  brix::AppConfig c;
  try {
    c = Traits::Read(brixfuzz::Text(data, size));
  } catch (const brix::JsonError&) {
    // Input that is not a readable configuration is an expected outcome, not a finding.
    return 0;
  }
  const std::string written = Traits::Write(c);
  // Outside the try on purpose: a JsonError on text that Write itself produced must escape and
  // count as a failure.
  const brix::AppConfig again = Traits::Read(written);
  BRIX_FUZZ_CHECK(Traits::Write(again) == written, "written back it reads differently: " + written);
  BRIX_FUZZ_CHECK(again.IsChinese() == c.IsChinese(), "the language reads differently");
  try {
    c.GetMajorVersion();
    c.GetMinorVersion();
  } catch (const brix::AppConfigError&) {
  }
  return 0;
}
