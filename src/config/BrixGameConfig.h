#pragma once
// Texts and fonts by key and language, and the content server root, from the static
// configuration. Created early (often before the resource manager), it reads the copy saved in
// the writable data folder by an earlier run, else the built-in one; the fresh copy out of the
// bundles is saved when the game starts and used from the next start on.
#include <optional>
#include <string>

#include "config/BrixStaticConfigData.h"
#include "core/BrixSingleton.h"

namespace brix {

class BrixGameConfig : public BrixSingleton<BrixGameConfig> {
 public:
  static constexpr const char* kConfigPath = "BrixConfigs/BrixStaticConfig";

  // Saves the bundles' copy for the next start; the texts of this run stay as they are.
  void OnBeforeStartGame();

  LanguageId GetFallbackLanguage() const;
  // The text of `key` in `language`, else in the fallback language; "_NIL_<key>" when the key has
  // neither, "_EPY_<key>" when there is no such key (or no configuration).
  std::string GetGameLanguageText(const std::string& key, LanguageId language) const;
  std::string GetGameCurrentLanguageText(const std::string& key) const;
  // The font asset path of `language`, else of the fallback language, else "".
  std::string GetGameLanguageFontAddress(LanguageId language) const;
  std::string GetGameCurrentLanguageFontAddress() const;
  // The content server root, "" (with a warning) when none is configured.
  std::string ResRemoveUrl() const;

  // The configuration in use, none until a copy has been read.
  const BrixStaticConfigData* configData() const { return config ? &*config : nullptr; }
  // Where the copy out of the bundles is saved: <data>/BrixConfigs/BrixStaticConfig.json.
  static std::string SavedCopyPath();

  static void PrintBrixStaticConfigData(const BrixStaticConfigData* config);

 protected:
  void InitOnCreate() override;

 private:
  void LoadBrixConfig();
  void ResaveBrixConfig();

  std::optional<BrixStaticConfigData> config;
};

}  // namespace brix
