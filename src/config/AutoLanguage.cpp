/*
 * Chooses one entry of languageTexts and writes its text into the rich text label found on the
 * same object at creation. The first frame, the language change event and SetLanguageTexts all end
 * in SetLanguageText, which does the choosing. The event registration lasts from OnEnable to
 * OnDisable.
 */
#include "config/AutoLanguage.h"

#include <algorithm>

#include "config/CurrentLanguage.h"
#include "core/BrixEventManager.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace brix {

void AutoLanguage::OnCreate() { textComponent = GetComponent<engine::RichTextLabel>(); }

void AutoLanguage::OnEnable() {
  BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged,
                                          BrixEventCallback(this, &AutoLanguage::HandleEvent));
}

void AutoLanguage::OnDisable() {
  // The event manager may already be gone when the app shuts down.
  if (auto* events = BrixEventManager::GetInstance())
    events->UnRegisterEvent(EventID::Event_OnLanguageChanged,
                            BrixEventCallback(this, &AutoLanguage::HandleEvent));
}

void AutoLanguage::OnFirstFrame() { SetLanguageText(); }

void AutoLanguage::HandleEvent(int32_t eventId, BrixEventParam*) {
  if (eventId == EventID::Event_OnLanguageChanged) SetLanguageText();
}

void AutoLanguage::SetLanguageTexts(std::vector<LanguageText> texts) {
  languageTexts = std::move(texts);
  SetLanguageText();
}

void AutoLanguage::SetLanguageText() {
  // An empty list leaves the label as it was, and lets the last fallback below dereference
  // begin().
  if (languageTexts.empty()) return;
  const engine::LanguageId current = CurrentLanguage::Get();
  auto in = [this](engine::LanguageId id) {
    return std::find_if(languageTexts.begin(), languageTexts.end(),
                        [id](const LanguageText& t) { return t.language == id; });
  };
  // With French and German texts, Japanese current and English as fallback, both searches fail and
  // the French entry, being first, is shown.
  auto chosen = in(current);
  if (chosen == languageTexts.end()) chosen = in(fallbackLanguage);
  if (chosen == languageTexts.end()) chosen = languageTexts.begin();
  // A text has been chosen by now, so the warning below is reached only when there is no label.
  if (auto* label = textComponent.get()) {
    label->text = chosen->text;
    return;
  }
  engine::Log::Warning("AutoLanguage: 无法找到语言文本，SceneObject: " + sceneObject()->name());
}

}  // namespace brix
