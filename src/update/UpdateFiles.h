#pragma once
#include <string>

namespace brix {

// Copies `source` over `destination` through a temporary file beside it, so no half-copied file
// ever stands under the destination's name. Creates the destination's folder. Throws on failure.
void CopyFileReplacing(const std::string& source, const std::string& destination);

// Moves a finished download into place, replacing what was there. Throws on failure.
void MoveFileReplacing(const std::string& from, const std::string& to);

}  // namespace brix
