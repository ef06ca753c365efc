// The text filter as scripts see it, each as a global of its own name.
#include "filter/LuaExports.h"

#include "filter/BadWordsDetection.h"
#include "luabind/ExportClass.h"

namespace brix {
namespace {

using luab::ExportClass;

void RegisterBadWords(luab::State& s) {
  ExportClass<BadWordsDetection>(s, "BadWordsDetection", "Finds and masks forbidden words.")
      .Static("Init", &BadWordsDetection::Init, "Adds words to the tables.")
      .Static(
          "IsExistBadWords", +[](const std::string& t) { return BadWordsDetection::IsExistBadWords(t); },
          "Whether the text holds a forbidden word.")
      .Static(
          "Filter", +[](const std::string& t) { return BadWordsDetection::Filter(t); },
          "The text with every forbidden word masked by '*'.");
}

}  // namespace

void AddFilterLuaExports(luab::Registrars& out) { out["BadWordsDetection"] = &RegisterBadWords; }

}  // namespace brix
