#pragma once
// The player's current language: the stored choice (preference "GAME_LANGUAGE") if there is
// one, else the device's language; read once and cached. Scripts reach it through LuaInterface.
// Main thread only.
#include "engine/Device.h"

namespace brix {

class CurrentLanguage {
 public:
  static engine::LanguageId Get();
  // Stores the choice, saves the preferences at once and queues Event_OnLanguageChanged; does
  // nothing (but log) when `language` is already the current one. Any integer is accepted.
  static void Set(engine::LanguageId language);
  // Drops the cached language, as a restart does; the next Get reads the store again.
  static void Forget();

  static constexpr const char* kPrefKey = "GAME_LANGUAGE";

 private:
  static inline engine::LanguageId _cachedLanguage = engine::LanguageId::Unknown;
};

}  // namespace brix
