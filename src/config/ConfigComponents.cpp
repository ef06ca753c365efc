#include "config/ConfigComponents.h"

#include <array>

#include "config/AutoLanguage.h"
#include "config/AutoLanguageKey.h"
#include "config/BrixLanguageUI.h"
#include "config/BrixUIManager.h"
#include "engine/ComponentRegistry.h"

namespace brix {
namespace {

// Built once, on the first call. Entry i holds id i and its name, so the table covers the ids from
// 0 to kLanguageIdCount - 1.
const std::array<engine::EnumName, engine::kLanguageIdCount>& LanguageNames() {
  static const auto names = [] {
    std::array<engine::EnumName, engine::kLanguageIdCount> a{};
    for (int i = 0; i < engine::kLanguageIdCount; ++i) a[i] = {i, engine::LanguageName(i)};
    return a;
  }();
  return names;
}

void Register() {
  using engine::ComponentRegistry;
  // The texts travel as two lists of the same length: "languages" (ids) and "texts".
  ComponentRegistry::Register<AutoLanguage>("AutoLanguage")
      .Field<std::vector<int>>(
          "languages",
          [](const AutoLanguage& a) {
            std::vector<int> out;
            for (const auto& t : a.languageTexts) out.push_back(static_cast<int>(t.language));
            return out;
          },
          [](AutoLanguage& a, std::vector<int> ids) {
            if (a.languageTexts.size() < ids.size()) a.languageTexts.resize(ids.size());
            for (size_t i = 0; i < ids.size(); ++i)
              a.languageTexts[i].language = static_cast<engine::LanguageId>(ids[i]);
          })
      .Field<std::vector<std::string>>(
          "texts",
          [](const AutoLanguage& a) {
            std::vector<std::string> out;
            for (const auto& t : a.languageTexts) out.push_back(t.text);
            return out;
          },
          [](AutoLanguage& a, std::vector<std::string> texts) {
            if (a.languageTexts.size() < texts.size()) a.languageTexts.resize(texts.size());
            for (size_t i = 0; i < texts.size(); ++i) a.languageTexts[i].text = std::move(texts[i]);
          })
      .Enum("fallbackLanguage", &AutoLanguage::fallbackLanguage, LanguageNames())
      .Doc("A rich text label with its own text per language, showing the current language's.",
           {{"languages", "The languages of the texts, in the order of texts."},
            {"texts", "The text of each language."},
            {"fallbackLanguage", "The language shown when the current one has no text."}});
  ComponentRegistry::Register<AutoLanguageKey>("AutoLanguageKey")
      .Field("lanKey", &AutoLanguageKey::lanKey)
      .Doc("A text label showing the static configuration's text of a key in the current language.",
           {{"lanKey", "The key in the static configuration's texts."}});
  ComponentRegistry::Register<BrixUIManager>("BrixUIManager")
      .Doc("Opens and closes screens (object templates) and gives labels the language's font.");
  ComponentRegistry::Register<BrixLanguageUI>("BrixLanguageUI")
      .Field("R_Cancel_Button", &BrixLanguageUI::R_Cancel_Button)
      .Field("R_Confirm_Button", &BrixLanguageUI::R_Confirm_Button)
      .Field("R_Items_Rect", &BrixLanguageUI::R_Items_Rect)
      .Doc("The language selection screen: one item per offered language, confirm and cancel.",
           {{"R_Cancel_Button", "Closes the screen without a change."},
            {"R_Confirm_Button", "Makes the highlighted language the current one."},
            {"R_Items_Rect", "The rectangle the language items are made in."}});
}

}  // namespace

// Passes the same function pointer on each call; Register itself is not called here.
void RegisterConfigComponents() { engine::ComponentRegistry::AddRegistrar(&Register); }

}  // namespace brix
