#pragma once
// The version file "version.json": the content version and every content file with its MD5 and
// size. Fields that the file leaves out stay none (std::nullopt) and are written back as null.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "update/VersionPatchInfo.h"

namespace brix {

struct VersionBundleInfo {
  std::optional<std::string> bundle_name;
  std::optional<std::string> md5;
  int64_t size = 0;
  // SHA-256 as 64 lower-case hex digits; signed content lists it beside the MD5.
  std::optional<std::string> sha256;
  // Patches from earlier versions' bundles; none for a version published without them.
  std::optional<std::vector<VersionPatchInfo>> patches;
  bool operator==(const VersionBundleInfo&) const = default;
};

struct BrixVersionInfo {
  std::optional<std::string> version;
  std::optional<std::string> asset_date;
  bool askForUpdate = false;
  std::optional<std::vector<VersionBundleInfo>> bundles;

  // The first three parts of `version` concatenated and read as one number, for ordering.
  // Throws std::invalid_argument / std::out_of_range when a part is missing or not a number.
  int64_t GetVersionLong() const;
  std::vector<int32_t> GetVersionDigitArray() const;
  int32_t GetMajorVersion() const;
  int32_t GetMinorVersion() const;
  // The entries of `remote` that this version lacks or holds with another MD5, in remote order.
  std::vector<VersionBundleInfo> GetUpdateBundleInfo(const BrixVersionInfo& remote) const;

  bool operator==(const BrixVersionInfo&) const = default;
};

// Reading a version file's text: a JSON object (keys as the field names), or the literal null.
template <>
struct JsonTraits<std::optional<BrixVersionInfo>> {
  static std::string Write(const std::optional<BrixVersionInfo>& value);
  static std::optional<BrixVersionInfo> Read(std::string_view text);
};

// Parses a decimal integer the way version parts are read: optional surrounding white space and
// sign, digits only, within the type's range. Throws std::invalid_argument / std::out_of_range.
int64_t ParseDecimal(std::string_view text, int64_t min, int64_t max);

}  // namespace brix
