// The current language of LuaInterface: held in the preference store, cached here.
#include "config/BrixStaticConfigData.h"
#include "core/BrixEventManager.h"
#include "core/EventID.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "script/LuaInterface.h"

namespace brix {

// Unknown doubles as the mark for "not read yet". A stored number wins over the device's language
// and is cast without a range check; if the result is itself Unknown, the next call reads again.
engine::LanguageId LuaInterface::GetSystemLanguage() {
  if (_cachedLanguage == engine::LanguageId::Unknown) {
    _cachedLanguage = engine::Prefs::HasKey(kLanguagePrefKey)
                          ? static_cast<engine::LanguageId>(engine::Prefs::GetInt(kLanguagePrefKey))
                          : engine::device().systemLanguage;
  }
  return _cachedLanguage;
}

int LuaInterface::GetNumSystemLanguage() { return static_cast<int>(GetSystemLanguage()); }

void LuaInterface::SetSystemLanguage(engine::LanguageId language) {
  // Reading through the getter fills the cache first. Choosing the device's own language with
  // nothing stored therefore returns here, and no preference is written.
  if (language == GetSystemLanguage()) {
    engine::Log::InfoF("LuaInterface: SetLanguage - Language {0} is already set, skipping.",
                       LanguageLabel(language));
    return;
  }
  engine::Log::InfoF("LuaInterface: SetLanguage - Setting language to {0}", LanguageLabel(language));
  engine::Prefs::SetInt(kLanguagePrefKey, static_cast<int>(language));
  engine::Prefs::Save();
  // The cache changes before the event goes out, so a listener that asks for the language gets the
  // new one.
  _cachedLanguage = language;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnLanguageChanged);
}

void LuaInterface::SetNumSystemLanguage(int language) {
  SetSystemLanguage(static_cast<engine::LanguageId>(language));
}

void LuaInterface::ForgetCachedLanguage() { _cachedLanguage = engine::LanguageId::Unknown; }

}  // namespace brix
