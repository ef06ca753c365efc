#pragma once
// The player's development mode: runs a content source folder. It builds the source into a
// package folder with the content tool's build, makes the start install that content whenever it
// differs from what the data folder holds (by the bundles' MD5, whatever the version says), and
// while the game runs rebuilds on every change of a source file, installs the new bundles and
// restarts the script host on them. The scene file's objects stay as they are; what the scripts
// added at the top of the scene (their screens) goes, and the entry chunk makes it again.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace player {

class DevContent {
 public:
  DevContent(std::string source, std::string package);

  const std::string& source() const { return source_; }
  const std::string& package() const { return package_; }

  // Builds the source into the package; "" when it built, else the content tool's message.
  std::string Build();
  // Before the start: when the built bundles differ from the installed ones, drops the data
  // folder's version file (so the start copies the package's bundles out) and its saved static
  // configuration (so the start reads the new texts).
  void PrepareInstall(const std::string& data) const;
  // Once per frame while the game runs: when a source file changed since the last build,
  // rebuilds, installs the changed bundles into `data` and restarts the scripts on them. True
  // when it reloaded; a build that fails is reported once and the game runs on as it was.
  bool Poll(const std::string& data);

  // Where a source folder's package goes: a folder of the user's cache named after the source.
  static std::string CacheFor(const std::string& source);
  // A content source folder (it holds content.json) rather than a built package.
  static bool IsSource(const std::string& folder);

 private:
  using Stamp = std::pair<std::filesystem::file_time_type, uintmax_t>;
  std::map<std::string, Stamp> Scan() const;

  std::string source_, package_;
  std::map<std::string, Stamp> built_;  // the source as of the last build attempt
};

}  // namespace player
