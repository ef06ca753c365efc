// The save container: opened under the default password, and sealing then opening gives back
// what was sealed, as a file's base and as an appended record. Stretching the password costs up
// to 10 million rounds; the harness shortens the counts that would be stretched so that the rest
// of the container is what gets explored.
#include <cstring>

#include "FuzzSupport.h"
#include "save/SaveContainer.h"
#include "save/SaveFileStore.h"

namespace {
constexpr size_t kIterationsAt = 5;
constexpr uint32_t kLargestStretched = 10'000'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sc = brix::save_container;
  const brix::SaveSettings& settings = brix::SaveSettings::Defaults();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= kIterationsAt + 4) {
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + kIterationsAt, 4);  // little endian, as the format stores it
    if (n > 4 && n <= kLargestStretched) n = 1 + n % 4;
    std::memcpy(bytes.data() + kIterationsAt, &n, 4);
  }
  try {
    sc::Open(bytes, settings, "fuzz");
  } catch (const brix::SaveError&) {
  }
  sc::PeekSalt(bytes);
  // One salt for every seal and settings of their own, whose remembered keys the opened inputs
  // never push out: the key of the seals is stretched once for the whole run.
  static const brix::SaveSettings sealing{std::string()};
  static const brix::SaveSettings::Salt salt{};
  const std::string sealed = sc::Seal(bytes, sealing, salt);
  BRIX_FUZZ_CHECK(sc::Open(sealed, sealing, "fuzz").plain == bytes, "sealed and opened it differs");
  // The input once more as an appended record, whole and then cut short (dropped, not an error).
  const std::string change = "\x01" + bytes;
  const std::string record = sc::SealRecord(sealed.substr(0, sc::kJournalHeaderSize), 1, change, sealing);
  const sc::Opened opened = sc::Open(sealed + record, sealing, "fuzz");
  BRIX_FUZZ_CHECK(opened.records.size() == 1 && opened.records[0] == change, "an appended record differs");
  const std::string cut = sealed + record.substr(0, bytes.size() % record.size());
  BRIX_FUZZ_CHECK(sc::Open(cut, sealing, "fuzz").records.empty(), "a cut record was read");
  return 0;
}
