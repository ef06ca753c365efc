#pragma once
// The static configuration "BrixStaticConfig.json": the content server root, every shell text by
// key and language, the font of each language and the language to fall back to.
#include <string>

#include "config/OrderedMap.h"
#include "core/Json.h"
#include "engine/Device.h"

namespace brix {

using LanguageId = engine::LanguageId;

// The texts of one key, by language. In JSON: {"10": "Start", "40": "开始"}.
struct LanguageEntry : OrderedMap<LanguageId, std::string> {};

// Font asset paths by language, in the same JSON form.
struct LanguageFonts : OrderedMap<LanguageId, std::string> {};

struct BrixStaticConfigData {
  std::string ResRemoteUrl;                           // "ResRemoteUrl"
  OrderedMap<std::string, LanguageEntry> Languages;   // "languages": text key -> texts
  brix::LanguageFonts LanguageFonts;                  // "languageFonts"
  LanguageId FallbackLanguage = LanguageId::English;  // "fallbackLanguage": an id or a language name

  bool operator==(const BrixStaticConfigData&) const = default;
};

// Reading: members matched by name exactly, else regardless of case; missing members keep the
// defaults; a language map member whose name is no decimal id, or names no defined id, is skipped
// with a warning. A value of the wrong kind or a syntax error throws JsonError.
BRIX_JSON_TRAITS(LanguageEntry);
BRIX_JSON_TRAITS(LanguageFonts);
BRIX_JSON_TRAITS(BrixStaticConfigData);

// A language id for messages: its name from the language table, or the number when undefined.
std::string LanguageLabel(LanguageId id);

}  // namespace brix
