#pragma once
// The text of a localized-text key in the current language, as the update and its screen show it.
#include <string>

#include "config/BrixGameConfig.h"

namespace brix {

inline std::string Text(const char* key) { return BrixGameConfig::Inst()->GetGameCurrentLanguageText(key); }

}  // namespace brix
