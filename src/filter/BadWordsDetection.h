#pragma once
// Checks player-entered text (names, chat) against the forbidden words the scripts load once
// with Init, and masks what it finds. Process-wide tables that only grow; main thread only.
//
// Scripts pass UTF-8; matching and masking count UTF-16 code units, so a masked text has as
// many code units as the input and every character that is not masked comes back as it was
// (bytes that are not valid UTF-8 included: each counts as two code units, see Utf16Text.h). Letter case is
// ignored through the Unicode simple lowercase mapping of each code unit, whatever the device language. The
// tables and the matching steps are in BadWordList.
#include <string>
#include <string_view>
#include <vector>

namespace brix {

class BadWordList;

class BadWordsDetection {
 public:
  // Adds the words to the tables ("屏蔽字加载失败" is logged for an empty list).
  static void Init(const std::vector<std::string>& badWords);
  static bool IsExistBadWords(std::string_view text);
  // `mask` replaces each code unit of a found word; a surrogate cannot stand alone in UTF-8, so
  // it is refused with a warning and '*' is used.
  static std::string Filter(std::string_view text, char16_t mask = u'*');

  // The process-wide tables, for the UTF-16 forms of the same calls.
  static BadWordList& Tables();
};

}  // namespace brix
