// The text filter as scripts see it, each as a global of its own name.
#include "filter/LuaExports.h"

#include "filter/BadWordsDetection.h"
#include "filter/Utf16Text.h"
#include "luabind/ExportClass.h"

namespace brix {
namespace {

using luab::ExportClass;

// The mask as the one UTF-16 unit the filter writes: a text of exactly one character below U+10000.
char16_t MaskCharacter(const std::optional<std::string>& mask) {
  if (!mask) return u'*';
  const std::u16string units = Utf8ToUtf16(*mask);
  if (units.size() != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
    throw std::runtime_error("BadWordsDetection.Filter: the mask must be one character, not '" + *mask + "'");
  return units[0];
}

void RegisterBadWords(luab::State& s) {
  ExportClass<BadWordsDetection>(s, "BadWordsDetection", "Finds and masks forbidden words.")
      .Static("Init", &BadWordsDetection::Init, "Adds words to the tables: Init(words).")
      .Static(
          "IsExistBadWords", +[](const std::string& t) { return BadWordsDetection::IsExistBadWords(t); },
          "Whether the text holds a forbidden word: IsExistBadWords(text).")
      .Static(
          "Filter",
          +[](const std::string& t, std::optional<std::string> mask) {
            return BadWordsDetection::Filter(t, MaskCharacter(mask));
          },
          "The text with every forbidden word masked: Filter(text, [mask]); mask is one character, '*' "
          "by default.");
}

}  // namespace

void AddFilterLuaExports(luab::Registrars& out) { out["BadWordsDetection"] = &RegisterBadWords; }

}  // namespace brix
