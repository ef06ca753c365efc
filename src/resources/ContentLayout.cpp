#include "resources/ContentLayout.h"

#include "engine/Device.h"
#include "engine/Files.h"

namespace brix::content {

std::string VersionFileInFolder() { return std::string(kBundlesFolder) + std::string(kVersionFileName); }

std::string PlatformFolder() {
  return engine::device().platform == engine::RuntimePlatform::IPhonePlayer ? "iOS" : "Android";
}

bool IsScratchFileName(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // The version file's temporary copies are "version.json.tmp<pid>_<n>".
  return last.ends_with(kDownloadSuffix) || last.ends_with(kDownloadEntrySuffix) ||
         last.ends_with(kCopySuffix) || last.starts_with(std::string(kVersionFileName) + ".tmp");
}

std::optional<BundleFileName> BundleFileName::Parse(std::string_view name) {
  if (!engine::IsSafeRelativePath(name) || name == kVersionFileName || IsScratchFileName(name))
    return std::nullopt;
  return BundleFileName(std::string(name));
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

BundleFileName VersionFilePath::bundle() const { return BundleFileName(path_.substr(kBundlesFolder.size())); }

std::string VersionFilePath::In(const std::string& root) const { return root + "/" + path_; }

}  // namespace brix::content
