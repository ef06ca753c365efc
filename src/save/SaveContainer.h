#pragma once
// The sealed container every save file is (layout in docs/ARCHITECTURE.md, "Save files"): a
// header with the key-derivation salt, then records, each sealed with AES-256-GCM on its own. The
// first record is the file's base content, written whole with the file; later records are
// appended one per change, so a change costs what it changed. Each record's check covers the
// header and the record's number, so records cannot be moved, dropped from the middle or taken
// from another file unnoticed. Files of the older single-record layout (version 1) are still
// read. Internal to the save store.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "save/SaveSettings.h"

namespace brix::save_container {

inline constexpr uint32_t kIterations = 600000;  // PBKDF2-HMAC-SHA256 rounds of new writes
inline constexpr size_t kHeaderSize = 53;        // the bytes that hold a header of either version
inline constexpr size_t kJournalHeaderSize = 41;
inline constexpr size_t kRecordOverhead = 40;  // length, its complement, nonce and tag

struct Opened {
  std::string plain;  // the base content (all of a version 1 file)
  SaveSettings::Salt salt{};
  uint32_t iterations = 0;
  uint8_t version = 0;
  std::string header;                // a journal file's header; empty for version 1
  std::vector<std::string> records;  // the appended records after the base, oldest first
  size_t baseEnd = 0;                // where the appended records start
  size_t goodEnd = 0;                // where the good records end; a torn record may follow
};

// The content of a container; throws SaveDamagedError when `bytes` is not one (a format of a
// later version included), was written under another password, has been changed or is cut
// inside its base. An appended record that is incomplete at the end of the file (a write that was
// cut short) is left out, and goodEnd says where it starts.
Opened Open(std::string_view bytes, const SaveSettings& settings, const std::string& pathForErrors);

// A new journal file holding `plain` as its base, under `salt` (a fresh random one when none).
std::string Seal(std::string_view plain, const SaveSettings& settings,
                 const std::optional<SaveSettings::Salt>& salt);
// Record number `number` (the base is 0) of the journal file whose header is `header`.
std::string SealRecord(std::string_view header, uint64_t number, std::string_view plain,
                       const SaveSettings& settings);

// The salt in a container's header, when `bytes` starts like one.
std::optional<SaveSettings::Salt> PeekSalt(std::string_view bytes);
// The salt and the iteration count in a container's header, when `bytes` starts like one.
std::optional<std::pair<SaveSettings::Salt, uint32_t>> PeekKeyParameters(std::string_view bytes);

}  // namespace brix::save_container
