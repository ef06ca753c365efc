#pragma once
// Host functions that scripts call through the global LuaInterface. All static, main thread only.
#include "engine/Device.h"

namespace brix {

class LuaInterface {
 public:
  // ---- Current language ----
  // The stored choice (preference "GAME_LANGUAGE") if there is one, else the device's language;
  // read once and cached.
  static engine::LanguageId GetSystemLanguage();
  static int GetNumSystemLanguage();
  // Stores the choice, saves the preferences at once and queues Event_OnLanguageChanged; does
  // nothing (but log) when `language` is already the current one. Any integer is accepted.
  static void SetSystemLanguage(engine::LanguageId language);
  static void SetNumSystemLanguage(int language);
  // Drops the cached language, as a restart does; the next getter reads the store again.
  static void ForgetCachedLanguage();

  static constexpr const char* kLanguagePrefKey = "GAME_LANGUAGE";

 private:
  static inline engine::LanguageId _cachedLanguage = engine::LanguageId::Unknown;
};

}  // namespace brix
