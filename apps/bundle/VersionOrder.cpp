/*
 * Decides whether a new version would count as newer for players, using the number that
 * BrixVersionInfo computes. VersionNumber turns a version into that number, or into nothing when
 * it cannot be read. VersionOrderProblem returns an empty string when all is well, otherwise a
 * message that suggests a version to use.
 */
#include "VersionOrder.h"

#include <algorithm>

#include "update/BrixVersionInfo.h"

namespace brixtool {

std::optional<int64_t> VersionNumber(const std::string& version) {
  brix::BrixVersionInfo info;
  info.version = version;
  try {
    info.GetVersionDigitArray();  // each of the three parts must read as the player reads it
    return info.GetVersionLong();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string VersionOrderProblem(const std::string& version, const std::vector<std::string>& published,
                                const std::string& what) {
  const auto number = VersionNumber(version);
  if (!number)
    return "the version '" + version +
           "' cannot be ordered by players: it needs at least three dot-separated numbers, such as "
           "\"1.0.0\", whose digits together fit in 18 places";
  std::optional<std::string> highest;
  int64_t highestNumber = 0;
  // Versions without a number are passed over. The optional, not a number of 0, marks that none
  // was found yet.
  for (const auto& p : published) {
    const auto n = VersionNumber(p);
    if (n && (!highest || *n > highestNumber)) {
      highest = p;
      highestNumber = *n;
    }
  }
  if (!highest || *number > highestNumber) return {};
  // The highest with its third part counted up in place ("05" to "06", "9" to "10") orders higher:
  // its digits stay as many or become one more.
  std::string next = *highest;
  size_t third = next.find('.', next.find('.') + 1) + 1;
  size_t end = std::min(next.find('.', third), next.size());
  next.resize(end);
  size_t at = end;
  while (at > third && next[at - 1] == '9') next[--at] = '0';
  if (at > third)
    ++next[at - 1];
  else
    next.insert(third, "1");
  return "the version " + version + " (number " + std::to_string(*number) + ") is not above " + what + " " +
         *highest + " (number " + std::to_string(highestNumber) +
         "). Players order versions by the digits of the first three parts written one after another "
         "(1.0.10 gives 1010, 1.1.0 gives 110), so they would never install it (a player with a signing key "
         "refuses it as a rollback). Choose a version whose number is above " +
         std::to_string(highestNumber) + ", such as " + next;
}

}  // namespace brixtool
