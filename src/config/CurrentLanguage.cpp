// The current language: held in the preference store, cached here.
#include "config/CurrentLanguage.h"

#include "config/BrixStaticConfigData.h"
#include "core/BrixEventManager.h"
#include "core/EventID.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace brix {

engine::LanguageId CurrentLanguage::Get() {
  // Unknown doubles as the mark for an empty cache, so a language that is itself Unknown is looked
  // up again on each call.
  if (_cachedLanguage == engine::LanguageId::Unknown) {
    _cachedLanguage = engine::Prefs::HasKey(kPrefKey)
                          ? static_cast<engine::LanguageId>(engine::Prefs::GetInt(kPrefKey))
                          : engine::device().systemLanguage;
  }
  return _cachedLanguage;
}

void CurrentLanguage::Set(engine::LanguageId language) {
  // The lines name LuaInterface, through which scripts change the language.
  if (language == Get()) {
    engine::Log::InfoF("LuaInterface: SetLanguage - Language {0} is already set, skipping.",
                       LanguageLabel(language));
    return;
  }
  engine::Log::InfoF("LuaInterface: SetLanguage - Setting language to {0}", LanguageLabel(language));
  engine::Prefs::SetInt(kPrefKey, static_cast<int>(language));
  engine::Prefs::Save();
  // The cache is updated before the event is sent, so a handler that calls Get, as the font
  // refresh does through the current language, finds the new value and not the old one.
  _cachedLanguage = language;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnLanguageChanged);
}

// Touches the cache alone; the stored preference stays.
void CurrentLanguage::Forget() { _cachedLanguage = engine::LanguageId::Unknown; }

}  // namespace brix
