#pragma once
// For .cpp files only: a version file entry's patch list in JSON.
#include <optional>
#include <vector>

#include "core/JsonDetail.h"
#include "update/VersionPatchInfo.h"

namespace brix {

// The patches of `list` this reader understands; none when `list` is not an array.
std::optional<std::vector<VersionPatchInfo>> ReadPatches(const json::Value& list);
json::Value WritePatches(const std::vector<VersionPatchInfo>& patches);

}  // namespace brix
