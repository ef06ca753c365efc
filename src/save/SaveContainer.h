#pragma once
// The sealed container every save file is (layout in docs/ARCHITECTURE.md, "Save files"):
// a header with the key-derivation salt and a fresh nonce, then AES-256-GCM cipher text whose tag
// also covers the header. Internal to the save store.
#include <optional>
#include <string>
#include <string_view>

#include "save/SaveSettings.h"

namespace brix::save_container {

inline constexpr uint32_t kIterations = 600000;  // PBKDF2-HMAC-SHA256 rounds of new writes
inline constexpr size_t kHeaderSize = 53;        // magic through tag

struct Opened {
  std::string plain;
  SaveSettings::Salt salt;
};

// The decrypted content of a container; throws SaveError when `bytes` is not one, was written
// under another password or has been changed.
Opened Open(std::string_view bytes, const SaveSettings& settings, const std::string& pathForErrors);

// A container of `plain` under `salt` (a fresh random one when none) and a fresh nonce.
std::string Seal(std::string_view plain, const SaveSettings& settings,
                 const std::optional<SaveSettings::Salt>& salt);

// The salt in a container's header, when `bytes` starts like one.
std::optional<SaveSettings::Salt> PeekSalt(std::string_view bytes);
// The salt and the iteration count in a container's header, when `bytes` starts like one.
std::optional<std::pair<SaveSettings::Salt, uint32_t>> PeekKeyParameters(std::string_view bytes);

}  // namespace brix::save_container
