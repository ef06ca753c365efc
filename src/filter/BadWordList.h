#pragma once
// The tables and the matching steps behind BadWordsDetection, as an object so that a test or a
// benchmark can hold a word list of its own. Text is a sequence of UTF-16 code units; a
// character below means one code unit.
//
// Matching ignores the skip symbols and letter case: the text "a-b c" holds the word "abc".
// At every start position the shortest word is taken (a one-character word first), and every
// start is tried, so overlapping words are all masked. Masking keeps the skipped characters
// where they stood: the result has exactly as many code units as the input.
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filter/WordSet.h"

namespace brix {

class BadWordList {
 public:
  // The skip symbols: 290 punctuation, symbol, box-drawing and Greek characters.
  static std::u16string_view toSkipList();
  // Unicode white space as trimmed from both ends of each word.
  static bool IsWhiteSpace(char16_t c);

  BadWordList();

  // Adds the words to the tables. An empty list logs an error and changes nothing; a word that
  // is empty once trimmed and stripped of skip symbols is ignored.
  void Init(const std::vector<std::u16string>& badWords);
  bool IsExistBadWords(std::u16string_view text) const;
  std::u16string Filter(std::u16string_view text, char16_t mask = u'*') const;

  size_t wordCount() const { return badWordSet.size(); }

  // (index in the text, character)
  using RemovedSymbol = std::pair<int32_t, char16_t>;
  // (start index in the text without skip symbols, match length), ascending by start
  using Detection = std::vector<std::pair<int32_t, int32_t>>;

  std::u16string RemoveSymbolsToSkip(std::u16string_view text) const;
  // `removed` lists the skipped characters in descending index order.
  std::u16string RemoveSymbolsToSkip(std::u16string_view text, std::vector<RemovedSymbol>& removed) const;
  Detection DetectBadWords(std::u16string_view stripped) const;

 private:
  static void AddRemovedSymbol(std::u16string& builder, const std::vector<RemovedSymbol>& removed);
  static void LowerCase(std::u16string& s);

  size_t FindFirstChar_IsFirstCharOfBadWords(std::u16string_view s, size_t index) const;
  bool HasBadWord_StartWithCurPos(std::u16string_view s, size_t cur, size_t& endIndex) const;

  bool IsFirstCharOfBadWords(char16_t c) const { return maxLength_StartWithKey[c] != 0; }
  bool HasBadWord_LengthIs1_StartWithKey(char16_t c) const { return lengths_StartWithKey[c] & 1; }
  bool IsNthCharOfBadWords(char16_t c, size_t nth) const {
    return charPos_InAllBadWords[c] & (1u << (nth <= 6 ? nth : 7));
  }
  bool IsEndCharOfBadWords(char16_t c) const { return isHasBadWord_EndWithKey[c]; }
  bool IsSkipSymbol(char16_t c) const { return toSkipBitArray[c]; }

  static constexpr size_t kCodeUnits = 0x10000;

  WordSet badWordSet;
  // Bit k (k < 7): the character stands at position k of some word; bit 7: at position 7 or later.
  std::unique_ptr<uint8_t[]> charPos_InAllBadWords;
  // Bit min(length, 8) - 1 for each word of that length beginning with the character.
  std::unique_ptr<uint8_t[]> lengths_StartWithKey;
  // Greatest length (255 = 255 or more, no bound) of the words beginning with the character.
  std::unique_ptr<uint8_t[]> maxLength_StartWithKey;
  std::bitset<kCodeUnits> isHasBadWord_EndWithKey;
  std::bitset<kCodeUnits> toSkipBitArray;
};

}  // namespace brix
