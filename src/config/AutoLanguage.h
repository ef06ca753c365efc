#pragma once
// A rich text label that carries its own text per language and shows the one of the current
// language, on its first frame and on every language change while it is enabled.
#include <cstdint>
#include <vector>

#include "config/LanguageText.h"
#include "core/BrixEventParam.h"
#include "engine/Component.h"
#include "engine/ui/RichTextLabel.h"

namespace brix {

class AutoLanguage : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "AutoLanguage"; }

  std::vector<LanguageText> languageTexts;
  // Second choice when there is no text in the current language; else the first text is shown.
  engine::LanguageId fallbackLanguage = engine::LanguageId::English;
  engine::Ref<engine::RichTextLabel> textComponent;

  // Replaces the texts and shows the current language's one at once.
  void SetLanguageTexts(std::vector<LanguageText> texts);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;

 private:
  void SetLanguageText();
  void HandleEvent(int32_t eventId, BrixEventParam* param);
};

}  // namespace brix
