#pragma once
// Where content lives in a data folder (the package's and the writable one) and on the content
// server: the bundle folder "Bundles/", the version file in it, the platform manifest named after
// the platform folder. A version file names its files relative to the data folder
// ("Bundles/ui"); the index and the manifest name bundle files relative to "Bundles/" ("ui").
// The two are distinct types, converted only here, and both are checked by one rule.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brix::content {

inline constexpr std::string_view kBundlesFolder = "Bundles/";
inline constexpr std::string_view kVersionFileName = "version.json";
// The version file relative to a data folder: "Bundles/version.json".
std::string VersionFileInFolder();
// The platform folder on the content server and the platform manifest's name: "iOS" on an
// iPhone, "Android" on every other platform.
std::string PlatformFolder();

// Names of the update's scratch files beside their targets.
inline constexpr std::string_view kDownloadSuffix = ".download";
inline constexpr std::string_view kDownloadEntrySuffix = ".download.entry";
inline constexpr std::string_view kCopySuffix = ".copying";
// A patch on its way, "<target>.patch.download"; a download like any other for the clean-up.
inline constexpr std::string_view kPatchDownloadSuffix = ".patch.download";
// The record of a partial download: "<target>.download.entry" beside "<target>.download".
inline std::string DownloadRecordOf(const std::string& downloadPath) { return downloadPath + ".entry"; }
// True for a file the update writes on its way (a download, its entry record, a copy, a
// temporary version file): never content, removed at the next update's start.
bool IsScratchFileName(std::string_view fileName);

// A bundle file below "Bundles/": a safe relative path (engine::IsSafeRelativePath) of portable
// names (engine::IsPortablePath) that is neither the version file nor a scratch file of the
// update, in any case.
class BundleFileName {
 public:
  static std::optional<BundleFileName> Parse(std::string_view name);
  const std::string& str() const { return name_; }
  // `root` + "/Bundles/" + name.
  std::string In(const std::string& root) const;
  bool operator==(const BundleFileName&) const = default;

 private:
  friend class VersionFilePath;
  explicit BundleFileName(std::string n) : name_(std::move(n)) {}
  std::string name_;
};

// The first two of a list of names (of one kind: bundle file names, or version file paths) that
// a case-insensitive or normalising file system would take for one file; none when all stay
// apart. A list with such a pair is refused as a whole, like one with an unsafe name.
std::optional<std::pair<std::string, std::string>> ClashingNames(const std::vector<std::string>& names);

// A file of a version file's list: "Bundles/" followed by a bundle file name.
class VersionFilePath {
 public:
  static std::optional<VersionFilePath> Parse(std::string_view path);
  static VersionFilePath Of(const BundleFileName& bundle);
  const std::string& str() const { return path_; }
  BundleFileName bundle() const;
  // `root` + "/" + path.
  std::string In(const std::string& root) const;
  bool operator==(const VersionFilePath&) const = default;

 private:
  explicit VersionFilePath(std::string p) : path_(std::move(p)) {}
  std::string path_;
};

}  // namespace brix::content
