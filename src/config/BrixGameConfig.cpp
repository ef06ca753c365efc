/*
 * Fills one optional configuration at creation and answers text, font and server root look-ups
 * from it. Loading tries the saved copy first and the built-in asset second; if neither parses,
 * the optional stays empty and each getter gives its own substitute instead of failing. Saving is
 * a separate path: it writes the file that a later run's load will read and doesn't touch the
 * configuration in memory.
 */
#include "config/BrixGameConfig.h"

#include <filesystem>

#include "config/CurrentLanguage.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"
#include "resources/BrixResMgr.h"

namespace brix {

using engine::Log;

namespace {

// Turns a JSON error into nullopt after logging it, which lets LoadBrixConfig go on to its next
// source. Other exceptions pass through to the caller.
std::optional<BrixStaticConfigData> Parse(std::string_view text) {
  try {
    return JsonTraits<BrixStaticConfigData>::Read(text);
  } catch (const JsonError& e) {
    Log::ErrorF("BrixStaticConfig.json 解析失败: {0}", e.what());
    return std::nullopt;
  }
}

}  // namespace

void BrixGameConfig::InitOnCreate() { LoadBrixConfig(); }

std::string BrixGameConfig::SavedCopyPath() {
  return engine::Format("{0}/{1}.json", engine::device().dataPath, kConfigPath);
}

void BrixGameConfig::LoadBrixConfig() {
  const std::string path = SavedCopyPath();
  // Only a saved copy that has content and parses returns early. A missing, empty or malformed one
  // falls through to the built-in asset below.
  if (engine::FileExists(path)) {
    // A file that exists but cannot be read is not a configuration problem: it reaches the caller.
    const std::string text = engine::ReadFileText(path);
    if (text.empty()) {
      Log::Error("BrixStaticConfig.json 内容为空，无法加载！");
    } else if (auto parsed = Parse(text)) {
      config = std::move(parsed);
      Log::Info("BrixStaticConfig.json 已加载1");
      return;
    }
  }
  // Goes through engine::Resources and not BrixResMgr, because the resource manager may not exist
  // yet when this runs.
  auto builtIn = engine::Resources::Load<engine::TextAsset>(kConfigPath);
  if (!builtIn) {
    Log::ErrorF("无法加载 BrixStaticConfig.json，bundleName: {0}", kConfigPath);
    return;
  }
  // This is the last source: if parsing fails here too, config stays empty and the getters use
  // their substitutes.
  if (auto parsed = Parse(builtIn->text())) {
    config = std::move(parsed);
    Log::Info("BrixStaticConfig.json 已加载2");
  }
}

void BrixGameConfig::OnBeforeStartGame() { ResaveBrixConfig(); }

void BrixGameConfig::ResaveBrixConfig() {
  const std::string path = SavedCopyPath();
  // The folder has to exist before the file is written; an existing one is left alone. Its name
  // repeats the first part of kConfigPath, so the two must change together.
  std::filesystem::create_directories(engine::Format("{0}/BrixConfigs", engine::device().dataPath));
  auto asset = BrixResMgr::Inst()->LoadAsset<engine::TextAsset>(kConfigPath);
  if (!asset) {
    Log::InfoF("EEEEEEEEEEEEERROR 无法加载 BrixStaticConfig.json，bundleName: {0}", kConfigPath);
    return;
  }
  // Returning before the write keeps an earlier saved copy from being replaced by an empty file.
  if (asset->text().empty()) {
    Log::Error("BrixStaticConfig.json 内容为空，无法保存！");
    return;
  }
  // Atomic, so a crash while saving leaves the previous copy for the next start.
  engine::WriteFileAtomic(path, asset->text());
  Log::InfoF("BrixStaticConfig.json 已保存到 {0}", path);
}

LanguageId BrixGameConfig::GetFallbackLanguage() const {
  if (!config) {
    Log::Warning("BrixGameConfig is not initialized, returning default fallback language.");
    return LanguageId::English;
  }
  return config->FallbackLanguage;
}

std::string BrixGameConfig::GetGameLanguageText(const std::string& key, LanguageId language) const {
  if (config) {
    // Take a key "ok" that has only an English text, and a request for Japanese. With English as
    // fallback the result is the English text; with French as fallback both look-ups miss and it
    // is "_NIL_ok". A key that isn't in Languages skips this block and gives "_EPY_ok".
    if (const LanguageEntry* entry = config->Languages.Find(key)) {
      if (const std::string* text = entry->Find(language)) return *text;
      if (const std::string* text = entry->Find(config->FallbackLanguage)) return *text;
      return engine::Format("_NIL_{0}", key);
    }
  }
  return engine::Format("_EPY_{0}", key);
}

std::string BrixGameConfig::GetGameCurrentLanguageText(const std::string& key) const {
  return GetGameLanguageText(key, CurrentLanguage::Get());
}

std::string BrixGameConfig::GetGameLanguageFontAddress(LanguageId language) const {
  if (!config) return {};
  if (const std::string* path = config->LanguageFonts.Find(language)) return *path;
  if (const std::string* path = config->LanguageFonts.Find(config->FallbackLanguage)) return *path;
  return {};
}

std::string BrixGameConfig::GetGameCurrentLanguageFontAddress() const {
  return GetGameLanguageFontAddress(CurrentLanguage::Get());
}

std::string BrixGameConfig::ResRemoveUrl() const {
  if (config && !config->ResRemoteUrl.empty()) return config->ResRemoteUrl;
  Log::Warning("ResRemoteUrl is not set or config is null.");
  return {};
}

// The parameter hides the member of the same name; being static, this prints whichever data it is
// given, and null is accepted.
void BrixGameConfig::PrintBrixStaticConfigData(const BrixStaticConfigData* config) {
  if (!config) {
    Log::Info("配置数据为 null");
    return;
  }
  Log::Info(std::string(25, '=') + " BrixStaticConfigData " + std::string(24, '='));
  Log::Info("[Config] ResRemoteUrl: " + config->ResRemoteUrl);
  Log::InfoF("[Config] FallbackLanguage: {0} ({1})", LanguageLabel(config->FallbackLanguage),
             static_cast<int>(config->FallbackLanguage));
  // With no languages the dump ends here, without the closing line.
  if (config->Languages.empty()) {
    Log::Info("[Config] Languages: 空");
    return;
  }
  Log::Info("[Config] Languages:");
  for (const auto& [key, entry] : config->Languages) {
    Log::Info("  - Key: " + key);
    if (entry.empty()) {
      Log::Info("    Texts: 空");
      continue;
    }
    for (const auto& [id, text] : entry)
      Log::InfoF("    [{0}] ({1}): {2}", LanguageLabel(id), static_cast<int>(id), text);
  }
  Log::Info(std::string(25, '=') + " End of BrixStaticConfigData " + std::string(20, '='));
}

}  // namespace brix
