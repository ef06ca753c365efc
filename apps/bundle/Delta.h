#pragma once
// Patches from earlier published versions, for `brix-bundle publish --delta-from N`.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Tool.h"

namespace brixtool {

// A patch is kept only when it is smaller than this share of the whole bundle: a bigger one saves
// too little to be worth a second file and a second way to fail.
constexpr double kMaxPatchShare = 0.5;
// The compression level of patches; bundles hold deflated and media entries, where higher levels
// gain next to nothing and cost publishing time.
constexpr int kPatchLevel = 9;

struct DeltaReport {
  std::vector<std::string> earlier;  // the versions patches start from, newest first
  size_t considered = 0, written = 0;
  uint64_t patchBytes = 0;
};

// The names of the `count` highest version folders in `versionsDir` below `version`, highest first.
std::vector<std::string> EarlierVersions(const std::filesystem::path& versionsDir, const std::string& version,
                                         int count);

// Writes the patches of every entry of `bundles` (whose bytes are `bytesOf`, in the same order)
// from the same file in each of the last `deltaFrom` versions of `versionsDir`, below
// `versionsDir`/`version`, and lists them in the entries.
DeltaReport AddPatches(nlohmann::ordered_json& bundles, const std::vector<std::string>& bytesOf,
                       const std::filesystem::path& versionsDir, const std::string& version, int deltaFrom);

}  // namespace brixtool
