/*
 * Builds and checks the names of content files. Parse is the gate for names from outside:
 * VersionFilePath::Parse strips the folder prefix and hands the rest to BundleFileName::Parse,
 * which refuses unsafe names, the version file and scratch files. Once a value of either type
 * exists, Of and bundle convert between the two without checking again, because the private
 * constructors keep unchecked strings out.
 */
#include "resources/ContentLayout.h"

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/PortableNames.h"

namespace brix::content {

std::string VersionFileInFolder() { return std::string(kBundlesFolder) + std::string(kVersionFileName); }

std::string PlatformFolder() {
  return engine::device().platform == engine::RuntimePlatform::IPhonePlayer ? "iOS" : "Android";
}

namespace {
// The part before a temporary-file ending "<name>.tmp<digits>_<digits>" of an atomic write, or
// nullopt when `last` has none.
std::optional<std::string_view> BeforeTemporaryEnding(std::string_view last) {
  // For "ui.download.tmp12_3" the last ".tmp" is at 11, the rest is "12_3" and the result is
  // "ui.download".
  const size_t at = last.rfind(".tmp");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = last.substr(at + 4);
  const size_t underscore = rest.find('_');
  // Something must stand on both sides of the first underscore, so "_3", "12" and "12_" are
  // refused, as is a rest with other characters than digits and underscores.
  if (underscore == 0 || underscore == std::string_view::npos || underscore + 1 == rest.size() ||
      rest.find_first_not_of("0123456789_") != std::string_view::npos)
    return std::nullopt;
  return last.substr(0, at);
}
bool IsScratchEnding(std::string_view last) {
  return last.ends_with(kDownloadSuffix) || last.ends_with(kDownloadEntrySuffix) ||
         last.ends_with(kCopySuffix);
}
}  // namespace

bool IsScratchFileName(std::string_view name) {
  // Only the last path component decides: "a.download/ui" is not a scratch file.
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (IsScratchEnding(last) || last.starts_with(std::string(kVersionFileName) + ".tmp")) return true;
  // The temporary file of an atomic write of one of them (a download's record).
  const auto before = BeforeTemporaryEnding(last);
  return before && IsScratchEnding(*before);
}

std::optional<BundleFileName> BundleFileName::Parse(std::string_view name) {
  if (!engine::IsSafeRelativePath(name) || !engine::IsPortablePath(name)) return std::nullopt;
  // "Version.json" or "b.Download" is the version file or a scratch file where case is not told.
  const std::string key = engine::PortableKey(name);
  if (key == kVersionFileName || IsScratchFileName(key)) return std::nullopt;
  // The name keeps its own spelling; the portable key serves only the comparison above.
  return BundleFileName(std::string(name));
}

std::optional<std::pair<std::string, std::string>> ClashingNames(const std::vector<std::string>& names) {
  return engine::PortableClash(names);
}

std::string BundleFileName::In(const std::string& root) const {
  return root + "/" + std::string(kBundlesFolder) + name_;
}

std::optional<VersionFilePath> VersionFilePath::Parse(std::string_view path) {
  if (!path.starts_with(kBundlesFolder) || !BundleFileName::Parse(path.substr(kBundlesFolder.size())))
    return std::nullopt;
  return VersionFilePath(std::string(path));
}

VersionFilePath VersionFilePath::Of(const BundleFileName& bundle) {
  return VersionFilePath(std::string(kBundlesFolder) + bundle.str());
}

// The prefix can be cut without a test because Parse demands it and Of adds it: "Bundles/ui" gives
// "ui".
BundleFileName VersionFilePath::bundle() const { return BundleFileName(path_.substr(kBundlesFolder.size())); }

std::string VersionFilePath::In(const std::string& root) const { return root + "/" + path_; }

}  // namespace brix::content
