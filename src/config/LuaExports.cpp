// The configuration and localization types as scripts see them, each as a global of its own name.
#include "config/LuaExports.h"

#include "config/BrixGameConfig.h"
#include "config/BrixUIManager.h"
#include "luabind/EngineExports.h"
#include "luabind/ExportClass.h"

namespace brix {
namespace {

using luab::ExportClass;

void RegisterUIManager(luab::State& s) {
  ExportClass<BrixUIManager>(s, "BrixUIManager", "Opens screens from templates.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixUIManager::Inst(); }, "The current scene's UI manager.")
      .Method("OpenUI", &BrixUIManager::OpenUI, "A new copy of the screen template at a path: OpenUI(path).")
      .Method("CloseUI", &BrixUIManager::CloseUI, "Destroys a screen: CloseUI(screen).")
      .Method("RefreshAllTextFont", &BrixUIManager::RefreshAllTextFont,
              "Gives labels the language's font: RefreshAllTextFont(root).");
}

void RegisterGameConfig(luab::State& s) {
  luab::RegisterLanguageId(s);
  ExportClass<BrixGameConfig>(s, "BrixGameConfig", "Texts and fonts by key and language.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixGameConfig::Inst(); }, "The game config service.")
      .Method("GetGameLanguageText", &BrixGameConfig::GetGameLanguageText,
              "The text of a key in a language: GetGameLanguageText(key, language).")
      .Method("GetGameCurrentLanguageText", &BrixGameConfig::GetGameCurrentLanguageText,
              "The text of a key in the current language: GetGameCurrentLanguageText(key).")
      .Method("GetGameLanguageFontAddress", &BrixGameConfig::GetGameLanguageFontAddress,
              "A language's font path: GetGameLanguageFontAddress(language).")
      .Method("GetGameCurrentLanguageFontAddress", &BrixGameConfig::GetGameCurrentLanguageFontAddress,
              "The current language's font path.")
      .Method("GetFallbackLanguage", &BrixGameConfig::GetFallbackLanguage, "The fallback language id.");
}

}  // namespace

// Only stores the two functions under their names; no class is exported until a stored function is
// called with a script state. Each key repeats the name its function gives to ExportClass, so keep
// the two the same.
void AddConfigLuaExports(luab::Registrars& out) {
  out["BrixUIManager"] = &RegisterUIManager;
  out["BrixGameConfig"] = &RegisterGameConfig;
}

}  // namespace brix
