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

  // The same answers for UTF-8 text as IsExistBadWords(Utf8ToUtf16(text)) and
  // Utf16ToUtf8(Filter(Utf8ToUtf16(text), mask)), in one pass over the text and without the
  // intermediate strings: every character that is not masked is copied as the bytes it was. A
  // surrogate `mask` is written as U+FFFD.
  bool IsExistBadWordsUtf8(std::string_view text) const;
  std::string FilterUtf8(std::string_view text, char16_t mask = u'*') const;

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

  // Calls found(start, length) for the match at each start below `limit` of the lowercased text
  // s without skip symbols, in ascending start order, until it returns true.
  template <class Found>
  void Detect(std::u16string_view s, size_t limit, Found&& found) const;
  // Runs Detect over UTF-8 text a block at a time, so that a text of any length needs only a
  // block and the longest word of space: found(start, length) as for Detect, with the start
  // counted from the text's beginning, and done(end) before the code units below `end` leave
  // the window. window.OffsetOf(j) is the byte offset of the character of stripped unit j.
  struct Window;
  template <class Found, class Done>
  void ScanUtf8(std::string_view text, Window& window, Found&& found, Done&& done) const;
  // Strips and lowercases characters of text from byte `i` on into the window until it holds
  // `target` code units or the text ends.
  void DecodeUtf8(std::string_view text, size_t& i, Window& window, size_t target) const;

  // The next index, from `index` on, where a word may begin: a one-character word begins with
  // its character, a two-character word with it and the next, or the first three characters of
  // some longer word with it and the next two. Every index skipped is one where no word begins,
  // so the matches found are those of trying every index whose character begins a word; the
  // summaries of the first pairs and triples let the scan pass most characters of ordinary text
  // without a branch it cannot predict.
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
  // The starts of words: for each pair of first characters one 64-bit word of 2^13, in which a
  // two-character word sets one bit and a longer word one bit for its first three characters,
  // so the scan reads one word per character. For 5 000 words about 1 pair or triple in 100 that
  // begins no word passes.
  static constexpr unsigned kStartWordBits = 13;
  static uint32_t PairKey(char16_t first, char16_t second) { return uint32_t(first) << 16 | second; }
  static size_t StartWordIndex(uint32_t pair) { return pair * 0x9E3779B1u >> (32 - kStartWordBits); }
  static unsigned PairWordBit(uint32_t pair) { return pair * 0x85EBCA77u >> 26; }
  static unsigned TripleBit(uint32_t pair, char16_t third) {
    return unsigned((uint64_t(pair) << 16 | third) * 0xC2B2AE3D27D4EB4Full >> 58);
  }
  // One bit per hash of every prefix of two or more characters: 2^21 bits, about 1 in 100
  // non-prefixes passes for 5 000 words.
  static constexpr unsigned kPrefixBits = 21;
  static size_t PrefixIndex(uint64_t hash) {
    return size_t(hash * 0x9E3779B97F4A7C15ull >> (64 - kPrefixBits));
  }
  bool MayBePrefix(uint64_t hash) const {
    const size_t i = PrefixIndex(hash);
    return prefixes_[i >> 6] >> (i & 63) & 1;
  }
  static constexpr uint32_t kUnitSkip = 1u << 16;

  WordSet badWordSet;
  // Bit k (k < 7): the character stands at position k of some word; bit 7: at position 7 or later.
  std::unique_ptr<uint8_t[]> charPos_InAllBadWords;
  // Bit min(length, 8) - 1 for each word of that length beginning with the character.
  std::unique_ptr<uint8_t[]> lengths_StartWithKey;
  // Greatest length (255 = 255 or more, no bound) of the words beginning with the character.
  std::unique_ptr<uint8_t[]> maxLength_StartWithKey;
  std::bitset<kCodeUnits> isHasBadWord_EndWithKey;
  std::bitset<kCodeUnits> toSkipBitArray;
  // Per code unit: its lowercase form in the low 16 bits, kUnitSkip for a skip symbol; what
  // stripping reads for each character of a text.
  std::unique_ptr<uint32_t[]> unitTable_;
  // Word StartWordIndex of the first pair of every word of two or more characters (see above).
  std::vector<uint64_t> starts_;
  // Bit PrefixIndex(WordSet::Hash(p)) for every prefix p of two or more characters of every
  // word: a candidate that is no word's prefix cannot grow into a word.
  std::vector<uint64_t> prefixes_;
  size_t longestWord_ = 0;
};

}  // namespace brix
