#pragma once
// The language selection screen: one item per offered language, made from its own template under
// R_Items_Rect, the current choice marked; confirming makes the highlighted language the current
// one (saved, and every localized label told), cancelling closes without a change.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/OrderedMap.h"
#include "engine/Component.h"
#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"

namespace brix {

class BrixLanguageUI : public engine::Behaviour {
 public:
  BrixLanguageUI();
  std::string TypeName() const override { return "BrixLanguageUI"; }

  engine::Ref<engine::Button> R_Cancel_Button;
  engine::Ref<engine::Button> R_Confirm_Button;
  engine::Ref<engine::LayoutRect> R_Items_Rect;

  // The key of the current language, else of the configured fallback, else "english".
  std::string GetSystemLanguageKey() const;

  const std::string& SelectedLanguageKey() const { return selectedLanguageKey; }
  // The selection marker of an item, or none.
  engine::SceneObject* SelectorOf(const std::string& key) const;

 protected:
  void OnFirstFrame() override;

 private:
  void InitLanguageItems();
  void RefreshLanguageSelection();
  void OnClickLanguage(const std::string& key);
  void OnConfirm();
  void OnCancel();

  std::map<engine::LanguageId, std::string> languageResKeyDict;
  std::vector<std::pair<std::string, std::string>> resKeyDict;  // key -> item template, screen order
  std::map<std::string, engine::LanguageId> languageKey2LanguageDict;

  std::string selectedLanguageKey;
  OrderedMap<std::string, engine::Ref<engine::SceneObject>> languageItemsSelectorDict;
};

}  // namespace brix
