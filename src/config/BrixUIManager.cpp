/*
 * Instantiates and destroys screens and keeps the fonts of text labels in step with the current
 * language. Opening a screen and a language change both end in the same refresh, which asks
 * BrixGameConfig for the font path and BrixResMgr for the font. The event registration follows the
 * enable and disable hooks, so a disabled manager does not react to a language change.
 */
#include "config/BrixUIManager.h"

#include "config/BrixGameConfig.h"
#include "core/BrixEventManager.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/assets/Font.h"
#include "engine/ui/TextLabel.h"
#include "resources/BrixResMgr.h"

namespace brix {

BrixUIManager* BrixUIManager::Inst() {
  if (!_inst) {
    engine::SceneObject* o = engine::SceneObject::Create("BrixUIManager");
    _inst = o->AddComponent<BrixUIManager>();
  }
  return _inst.get();
}

// A manager placed in a scene by its data is that scene's manager.
void BrixUIManager::OnCreate() {
  // The first manager to get here keeps the slot; another one created while it lives leaves _inst
  // alone.
  if (!_inst) _inst = this;
}

void BrixUIManager::OnEnable() {
  BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged,
                                          BrixEventCallback(this, &BrixUIManager::HandleEvent));
}

void BrixUIManager::OnDisable() {
  // GetInstance can give null, and then there is nothing to unregister from.
  if (auto* events = BrixEventManager::GetInstance())
    events->UnRegisterEvent(EventID::Event_OnLanguageChanged,
                            BrixEventCallback(this, &BrixUIManager::HandleEvent));
}

void BrixUIManager::HandleEvent(int32_t eventId, BrixEventParam*) {
  if (eventId == EventID::Event_OnLanguageChanged) RefreshAllTextFont(nullptr);
}

engine::SceneObject* BrixUIManager::OpenUI(const std::string& uiAddress) {
  engine::SceneObject* screen = BrixResMgr::Inst()->Instantiate(uiAddress);
  RefreshAllTextFont(screen);
  return screen;
}

void BrixUIManager::CloseUI(engine::Ref<engine::SceneObject> uiObject) {
  if (auto* o = uiObject.get()) engine::App::Current().Destroy(o);
}

void BrixUIManager::RefreshAllTextFont(engine::Ref<engine::SceneObject> uiObject) {
  std::vector<engine::TextLabel*> labels;
  // None and destroyed both take the scene-wide search; HandleEvent passes nullptr to reach the
  // labels of all loaded scenes.
  if (auto* root = uiObject.get())
    labels = root->GetComponentsInChildren<engine::TextLabel>(true);
  else
    labels = engine::App::Current().FindObjectsOfType<engine::TextLabel>(true);
  // Leaving here also spares the font lookup and load when no label would use them.
  if (labels.empty()) {
    engine::Log::Warning("No Text components found in the scene.");
    return;
  }
  const std::string fontPath = BrixGameConfig::Inst()->GetGameCurrentLanguageFontAddress();
  engine::Ref<engine::Font> font = BrixResMgr::Inst()->LoadAsset<engine::Font>(fontPath);
  for (auto* label : labels) label->font = font;
}

}  // namespace brix
