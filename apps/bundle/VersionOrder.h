#pragma once
// Players order content versions by one number: the digits of the first three parts written one
// after another (1.0.10 gives 1010, 1.1.0 gives 110), not part by part. A version whose number is
// not above every published one is never installed, so the tool catches it before players do.
#include <optional>
#include <string>
#include <vector>

namespace brixtool {

// The number players order `version` by; none when they cannot read it (fewer than three parts,
// a part that is not a number, too many digits).
std::optional<int64_t> VersionNumber(const std::string& version);

// Why `version` would not reach players who have any of `published`, naming both numbers and the
// rule, or "" when its number is above all of them. Published names players cannot read are
// passed over.
// `what` names the others in the message.
std::string VersionOrderProblem(const std::string& version, const std::vector<std::string>& published,
                                const std::string& what = "the published version");

}  // namespace brixtool
