/*
 * Fills a plain label with the configured text of a key. The first frame, a language-changed event
 * and a new key all run the same routine, which asks BrixGameConfig for the text, while SetText
 * writes to the label directly and leaves the key alone. Both writers get the label through one
 * lookup that retries while none is held.
 */
#include "config/AutoLanguageKey.h"

#include <stdexcept>

#include "config/BrixGameConfig.h"
#include "core/BrixEventManager.h"
#include "engine/SceneObject.h"

namespace brix {

void AutoLanguageKey::OnCreate() { textComponent = GetComponent<engine::TextLabel>(); }

void AutoLanguageKey::OnEnable() {
  BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged,
                                          BrixEventCallback(this, &AutoLanguageKey::HandleEvent));
}

void AutoLanguageKey::OnDisable() {
  if (auto* events = BrixEventManager::GetInstance())
    events->UnRegisterEvent(EventID::Event_OnLanguageChanged,
                            BrixEventCallback(this, &AutoLanguageKey::HandleEvent));
}

void AutoLanguageKey::OnFirstFrame() { SetLanguageText(); }

void AutoLanguageKey::HandleEvent(int32_t eventId, BrixEventParam*) {
  if (eventId == EventID::Event_OnLanguageChanged) SetLanguageText();
}

void AutoLanguageKey::SetLanKey(std::string key) {
  lanKey = std::move(key);
  SetLanguageText();
}

void AutoLanguageKey::SetText(const std::string& text) {
  // A missing label is ignored here, whereas SetLanguageText throws for one.
  if (auto* label = Label()) label->text = text;
}

// Looked up again when the creation step has not run yet (a key set on an inactive object).
engine::TextLabel* AutoLanguageKey::Label() {
  if (!textComponent) textComponent = GetComponent<engine::TextLabel>();
  return textComponent.get();
}

void AutoLanguageKey::SetLanguageText() {
  // Tested before the label lookup, so an object without a key may also lack a label.
  if (lanKey.empty()) return;
  engine::TextLabel* label = Label();
  if (!label)
    throw std::runtime_error("AutoLanguageKey on '" + sceneObject()->Path() +
                             "' has no text label for the key '" + lanKey + "'");
  label->text = BrixGameConfig::Inst()->GetGameCurrentLanguageText(lanKey);
}

}  // namespace brix
