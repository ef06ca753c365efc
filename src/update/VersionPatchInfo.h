#pragma once
// The optional patch list of a version file's entry: patches that turn an earlier version's
// bundle into this one, so an update downloads the patch instead of the whole bundle. A reader
// that knows nothing of the list ignores it and downloads whole bundles.
#include <cstdint>
#include <optional>
#include <string>

namespace brix {

struct VersionPatchInfo {
  std::string base_md5;                    // MD5 of the earlier bundle the patch applies to
  std::optional<std::string> base_sha256;  // and its SHA-256, when listed
  std::string path;                        // below the version's folder on the server
  int64_t size = 0;                        // of the patch
  std::string sha256;                      // of the patch
  bool operator==(const VersionPatchInfo&) const = default;
};

}  // namespace brix
