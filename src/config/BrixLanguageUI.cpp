/*
 * Builds the list of languages from templates and keeps the choice as a string key until it is
 * confirmed. The first frame hooks up the buttons, derives the starting key from the current
 * language, creates the items and marks one. A click only changes the key and moves the marker;
 * OnConfirm translates the key back to a language id and sets it. Confirming and cancelling both
 * destroy the screen's object.
 */
#include "config/BrixLanguageUI.h"

#include <stdexcept>

#include "config/BrixGameConfig.h"
#include "config/CurrentLanguage.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/assets/ObjectTemplate.h"
#include "resources/BrixResMgr.h"

namespace brix {

using engine::LanguageId;

// The three tables share their keys: language to key, key to template, key to language. A new
// language needs a row in each; a key missing from the last one could be clicked, but confirming
// it would only log an error. Chinese and ChineseSimplified both map to "chinese", which maps back
// to ChineseSimplified, so confirming without a click while Chinese is current sets
// ChineseSimplified.
BrixLanguageUI::BrixLanguageUI()
    : languageResKeyDict{{LanguageId::English, "english"},
                         {LanguageId::Chinese, "chinese"},
                         {LanguageId::ChineseSimplified, "chinese"},
                         {LanguageId::ChineseTraditional, "chinese_tc"},
                         {LanguageId::Japanese, "japanese"},
                         {LanguageId::Korean, "korean"},
                         {LanguageId::Spanish, "spanish"},
                         {LanguageId::French, "french"},
                         {LanguageId::German, "german"},
                         {LanguageId::Portuguese, "portuguese"},
                         {LanguageId::Russian, "russian"}},
      resKeyDict{{"chinese", "FBundles/InternalRes/Prefabs/Languages/Chinese"},
                 {"english", "FBundles/InternalRes/Prefabs/Languages/English"},
                 {"chinese_tc", "FBundles/InternalRes/Prefabs/Languages/ChineseTC"},
                 {"japanese", "FBundles/InternalRes/Prefabs/Languages/Japanese"},
                 {"korean", "FBundles/InternalRes/Prefabs/Languages/Korean"},
                 {"spanish", "FBundles/InternalRes/Prefabs/Languages/Spanish"},
                 {"french", "FBundles/InternalRes/Prefabs/Languages/French"},
                 {"german", "FBundles/InternalRes/Prefabs/Languages/German"},
                 {"portuguese", "FBundles/InternalRes/Prefabs/Languages/Portuguese"},
                 {"russian", "FBundles/InternalRes/Prefabs/Languages/Russian"}},
      languageKey2LanguageDict{{"english", LanguageId::English},
                               {"chinese", LanguageId::ChineseSimplified},
                               {"chinese_tc", LanguageId::ChineseTraditional},
                               {"japanese", LanguageId::Japanese},
                               {"korean", LanguageId::Korean},
                               {"spanish", LanguageId::Spanish},
                               {"french", LanguageId::French},
                               {"german", LanguageId::German},
                               {"portuguese", LanguageId::Portuguese},
                               {"russian", LanguageId::Russian}} {}

void BrixLanguageUI::OnFirstFrame() {
  R_Cancel_Button->onClick.AddListener([this] { OnCancel(); });
  R_Confirm_Button->onClick.AddListener([this] { OnConfirm(); });
  // The key must be set and the items created before the refresh, which compares the key with the
  // markers that InitLanguageItems collects.
  selectedLanguageKey = GetSystemLanguageKey();
  InitLanguageItems();
  RefreshLanguageSelection();
}

std::string BrixLanguageUI::GetSystemLanguageKey() const {
  LanguageId language = CurrentLanguage::Get();
  // The fallback is consulted only when the current language has no row in the table. If the
  // fallback has none either, the look-up below fails and "english" is returned with a warning.
  if (!languageResKeyDict.count(language)) language = BrixGameConfig::Inst()->GetFallbackLanguage();
  if (auto it = languageResKeyDict.find(language); it != languageResKeyDict.end()) return it->second;
  engine::Log::WarningF("UILanguagePanel: GetSystemLanguageKey - Unsupported language: {0}",
                        LanguageLabel(language));
  return "english";
}

void BrixLanguageUI::InitLanguageItems() {
  for (const auto& [key, path] : resKeyDict) {
    auto tmpl = BrixResMgr::Inst()->LoadAsset<engine::ObjectTemplate>(path);
    // A template that can't be loaded costs only its own item; the loop goes on with the next
    // language.
    if (!tmpl) {
      engine::Log::Error(
          "UILanguagePanel: InitLanguageItems - Failed to load the item template for language key: " + key);
      continue;
    }
    engine::SceneObject* item = tmpl->Instantiate(R_Items_Rect->sceneObject());
    item->SetName(key);
    // The handler holds its own copy of the key. An item without a button is still created, but
    // can't be clicked.
    if (auto* button = item->GetComponent<engine::Button>())
      button->onClick.AddListener([this, key = key] { OnClickLanguage(key); });
    engine::SceneObject* marker = nullptr;
    // Looks at direct children only and takes the first one named "Selected". Without one the
    // exception ends the loop, so later languages get no item.
    for (const auto& child : item->children())
      if (child->name() == "Selected") {
        marker = child.get();
        break;
      }
    if (!marker)
      throw std::runtime_error("UILanguagePanel: InitLanguageItems - the item template '" + path +
                               "' has no child named Selected");
    marker->SetActive(false);
    languageItemsSelectorDict.Set(key, marker);
  }
}

void BrixLanguageUI::RefreshLanguageSelection() {
  // At most one marker ends up active. If the selected language's item failed to load, none is,
  // yet OnConfirm would still apply that key.
  for (const auto& [key, marker] : languageItemsSelectorDict)
    if (auto* m = marker.get()) m->SetActive(key == selectedLanguageKey);
}

void BrixLanguageUI::OnClickLanguage(const std::string& key) {
  selectedLanguageKey = key;
  RefreshLanguageSelection();
}

void BrixLanguageUI::OnConfirm() {
  if (auto it = languageKey2LanguageDict.find(selectedLanguageKey); it != languageKey2LanguageDict.end())
    CurrentLanguage::Set(it->second);
  else
    engine::Log::Error("UILanguagePanel: OnConfirm - Unsupported language key: " + selectedLanguageKey);
  // Runs for an unknown key as well, so the screen closes either way. It comes last because it
  // destroys the object this component belongs to.
  engine::App::Current().Destroy(sceneObject());
}

void BrixLanguageUI::OnCancel() { engine::App::Current().Destroy(sceneObject()); }

engine::SceneObject* BrixLanguageUI::SelectorOf(const std::string& key) const {
  const auto* marker = languageItemsSelectorDict.Find(key);
  // Null means either that no item was created for the key or that its marker no longer exists.
  return marker ? marker->get() : nullptr;
}

}  // namespace brix
