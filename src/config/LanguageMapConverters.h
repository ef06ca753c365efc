#pragma once
// For src/config .cpp files only: the JSON converters of the two language maps.
#include "config/BrixStaticConfigData.h"
#include "core/JsonDetail.h"

namespace brix {

struct SystemLanguageDictionaryConverter {
  static LanguageEntry ReadJson(const json::Value& value);
  static json::Value WriteJson(const LanguageEntry& value);
};

struct SystemLanguageFontDictionaryConverter {
  static LanguageFonts ReadJson(const json::Value& value);
  static json::Value WriteJson(const LanguageFonts& value);
};

}  // namespace brix
