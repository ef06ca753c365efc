#pragma once
// The per-build app configuration: channel, version, game identifier, language, region and the
// default content server, compiled into the app as the built-in text resource "AndroidAppConfig"
// or "iOSAppConfig" and read on first use. Inside the editor (Windows or macOS) DevAppConfig
// stands in. Also carries two facts the update settles at run time: ASSETS_VERSION and
// FORCE_UPDATE.
//
// String properties may be none (missing from the file, or null): they are
// std::optional<std::string>, written back as JSON null.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Json.h"

namespace brix {

// GetMajorVersion / GetMinorVersion on a VERSION they cannot read.
struct AppConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AppConfig;
BRIX_JSON_TRAITS(AppConfig);

class AppConfig {
 public:
  static constexpr const char* iOS_FILE_NAME = "iOSAppConfig.json";
  static constexpr const char* ANDROID_FILE_NAME = "AndroidAppConfig.json";
  static constexpr const char* iOS_File_LOAD_NAME = "iOSAppConfig";
  static constexpr const char* ANDROID_FILE_LOAD_NAME = "AndroidAppConfig";

  // The version of the content the game starts with; set by the update.
  static inline std::string ASSETS_VERSION;
  // Set when the content server's major version is above the app's; the scripts act on it.
  static inline bool FORCE_UPDATE = false;

  // The configuration, loaded on first use; nullptr when the platform has none (the next call
  // tries again). A resource that is not a valid configuration throws JsonError. Main thread.
  static AppConfig* Inst();
  // The same record, shared: scripts hold it this way and read and write the live values.
  static std::shared_ptr<AppConfig> SharedInst();
  // Forgets the loaded configuration, so the next Inst() loads again (tests, platform switches).
  static void Reset();
  // Logs, as an error, which configuration file the platform lacks (when Inst gave none).
  static void LogMissing();
  // Installs a configuration in place of the loaded one.
  static void SetInst(std::unique_ptr<AppConfig> config);

  AppConfig() = default;
  AppConfig(const AppConfig&) = default;
  AppConfig& operator=(const AppConfig&) = default;
  virtual ~AppConfig() = default;

  // Declaration order is the key order of the JSON text.
  std::optional<std::string> BundleName;
  std::optional<std::string> ChannelName;
  std::optional<std::string> ProductName;
  std::optional<std::string> CustomKey;
  std::optional<std::string> Lang;
  std::optional<std::string> VERSION;
  std::optional<std::string> GameIdentifier;
  bool NativePrivacy = false;
  bool NameAuthentication = false;
  std::optional<std::string> ResRemoteUrl;
  std::optional<std::string> Region;
  // Off by default. On: when the content server's version file cannot be had (no network, server
  // down), the game starts with the installed content if every installed bundle checks out,
  // instead of waiting at the retry box.
  bool AllowOfflineStart = false;
  // Lang == "zh", exactly; settled when the configuration is loaded.
  bool IsChinese() const { return isChinese_; }

  bool IsDevelopmentChannel() const;
  // The first / second dot-separated part of VERSION as a decimal int32; throws AppConfigError
  // when VERSION is none, has too few parts or the part is no decimal int32.
  int GetMajorVersion() const;
  int GetMinorVersion() const;
  // Writes this record to <application data path>/Resources/<name> (UTF-8 with byte-order mark),
  // replacing the file, so that the next build carries it as a built-in resource.
  void WriteConfig(const std::string& name) const;
  void Init() {}

 private:
  friend struct JsonTraits<AppConfig>;
  static std::unique_ptr<AppConfig> LoadConfig();
  int VersionPart(size_t index) const;

  bool isChinese_ = false;
  static inline std::shared_ptr<AppConfig> _inst;
};

}  // namespace brix
