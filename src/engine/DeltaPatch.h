#pragma once
// Binary patches between two versions of a file: a zstd frame of the new bytes compressed with the
// old bytes as its prefix, over a window long enough to reach back into all of them. The content
// tool makes them; the update applies them into a scratch file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A patch that does not apply: corrupt, made from other bytes, or producing more than allowed.
struct DeltaPatchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The patch from `base` to `target`. The same inputs and level give the same bytes.
std::string MakeDeltaPatch(std::string_view base, std::string_view target, int level);

struct AppliedDeltaPatch {
  uint64_t size = 0;        // bytes written to the output
  std::string md5, sha256;  // of the output, lower-case hex
};

// Writes what `patchPath` makes of `basePath` into `outPath` (created or truncated); a patch
// applied to other bytes than it was made from fails its checksum. Output past
// `maxOutput` bytes fails at once, so a patch never inflates beyond what the caller expects.
// Throws DeltaPatchError for a patch that does not apply, IoError for a file that cannot be read
// or written (every write passes through FileFaults). The output is left for the caller to
// remove on failure.
AppliedDeltaPatch ApplyDeltaPatch(const std::string& basePath, const std::string& patchPath,
                                  const std::string& outPath, uint64_t maxOutput);

}  // namespace engine
