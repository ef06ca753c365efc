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

  // What matching reads for each code unit of a text: its lowercase form in the low 16 bits,
  // kKept unless it is a skip symbol, kOneChar when its lowercase form is a one-character word.
  static constexpr uint32_t kKept = 1u << 16;
  static constexpr uint32_t kOneChar = 1u << 17;
  static char16_t UnitOf(uint32_t info) { return char16_t(info); }
  // A unit of a text without skip symbols: its info and, for UTF-8 text, where its character's
  // bytes begin (see Window).
  struct Unit {
    uint32_t info, at;
  };

  // Calls found(start, length) for the match at each start below `limit` of s, the units of a
  // text without skip symbols, in ascending start order, until it returns true. A match is
  // looked for only as far as s goes.
  template <class Found>
  void Detect(const Unit* s, size_t size, size_t limit, Found&& found) const;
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
  // One character at byte i, whatever it is (a stray byte included); returns the next byte.
  size_t DecodeOne(const uint8_t* p, size_t n, size_t i, Window& window, size_t& o) const;
  // The characters of one group of bytes, read without branching on their kind (see the source).
  static size_t ReadGroup(const uint8_t* q, size_t avail, const uint32_t* info, Unit* units, uint32_t offset,
                          size_t& count);

  // Writes to `out` the starts from `index` on and below `stop` where a word may begin, and
  // returns their number: a one-character word begins with its unit, a two-character word with it
  // and the next, a three-character word with the three from it and a longer word with the four
  // from it. The three units after each start up to `stop` must be in s. Every start left out is
  // one where no word begins.
  size_t Candidates(const Unit* s, size_t index, size_t stop, uint32_t* out) const;
  // The length of the shortest word at `cur` (1 for a one-character word), 0 when there is none,
  // looking only at the words of two or three units (kShortRun) or at the longer ones
  // (kLongRun) when the summaries rule out the others.
  static constexpr unsigned kShortRun = 1, kLongRun = 2;
  size_t ShortestWordAt(const Unit* s, size_t size, size_t cur, unsigned runs = kShortRun | kLongRun) const;
  // The same among the words of one run (see wordRanges_).
  struct WordRange;
  size_t ShortestInRun(const WordRange& range, const Unit* s, size_t size, size_t cur) const;
  void RebuildWordIndex();
  void MarkOneCharWords();

  bool IsFirstCharOfBadWords(char16_t c) const { return maxLength_StartWithKey[c] != 0; }
  bool IsSkipSymbol(char16_t c) const { return toSkipBitArray[c]; }

  static constexpr size_t kCodeUnits = 0x10000;
  // The starts of words: for each pair of first units one 64-bit word of 2^13, in which a
  // two-character word sets one bit, a three-character word one bit for its three units and a
  // longer word one bit for its first four, so the scan reads one word per unit. A second such
  // summary, with other hashes, turns away most of the starts that pass the first by chance; in
  // it a longer word sets its bit in the word its first four units hash to (QuadRunIndex).
  // The summaries have 2^startWordBits_ words, more for a longer list (see RebuildWordIndex), so
  // that each stays as sparse and each word's run of words as short however many words it holds.
  static constexpr unsigned kMinStartWordBits = 13, kMaxStartWordBits = 20;
  unsigned startWordBits_ = kMinStartWordBits;
  // Summary 0 is read at every start, summary 1, with hashes of its own, at the starts that pass.
  static uint64_t PairHash(uint32_t pair, int summary = 0) {
    return pair * (summary == 0 ? 0x9E3779B97F4A7C15ull : 0xD6E8FEB86659FD93ull);
  }
  static uint64_t QuadHash(uint64_t quad, int summary = 0) {
    return quad * (summary == 0 ? 0xC2B2AE3D27D4EB4Full : 0x94D049BB133111EBull);
  }
  // Whether a summary word lets pass the start whose first pair and four units have these hashes.
  static uint64_t MayBegin(uint64_t word, uint64_t pairHash, uint64_t quadHash) {
    return ((word >> PairBit(pairHash)) | (word >> TripleBit(quadHash)) | (word >> QuadBit(quadHash))) & 1;
  }
  size_t StartWordIndex(uint64_t pairHash) const { return size_t(pairHash >> (64 - startWordBits_)); }
  // The run of the words of four or more units that begin with these four (see wordRanges_).
  size_t QuadRunIndex(uint64_t quad) const {
    return size_t((quad * 0xBF58476D1CE4E5B9ull) >> (64 - startWordBits_));
  }
  // Below the bits of the summary word's index, however many those are.
  static unsigned PairBit(uint64_t pairHash) { return unsigned(pairHash >> 32) & 63; }
  // The bits 42 to 47 of the product depend on the low 48 bits of the quad only: the first three.
  static unsigned TripleBit(uint64_t quadHash) { return unsigned(quadHash >> 42) & 63; }
  static unsigned QuadBit(uint64_t quadHash) { return unsigned(quadHash >> 58); }

  WordSet badWordSet;
  std::vector<std::u16string> words_;  // every word once, in the order first loaded
  // Bit min(length, 8) - 1 for each word of that length beginning with the character.
  std::unique_ptr<uint8_t[]> lengths_StartWithKey;
  // Greatest length (255 = 255 or more, no bound) of the words beginning with the character.
  std::unique_ptr<uint8_t[]> maxLength_StartWithKey;
  std::bitset<kCodeUnits> toSkipBitArray;
  // The unit info of each code unit (see kKept): the infos every list shares while it has no
  // one-character word, else a copy of its own with kOneChar set.
  const uint32_t* unitInfo_;
  std::unique_ptr<uint32_t[]> ownUnitInfo_;
  std::vector<uint64_t> starts_, confirm_;  // summaries 0 and 1
  // The words of two or more units, their units one after the other in wordUnits_, in runs
  // that wordRanges_ holds, each run in order: a word of two or three units is in the run of the
  // summary word of its first pair, a longer one in the run its first four units hash to
  // (QuadRunIndex), so that the many words a list may have that share a first pair (Latin
  // letters) spread over many short runs.
  struct WordRef {
    uint32_t offset, length;
  };
  struct WordRange {
    uint32_t begin = 0, end = 0;
    // Where the run is in shortRuns_ when it has few words, none of them long.
    uint32_t shortBegin = 0, shortLength : 31 = 0, isShort : 1 = 0;
  };
  static constexpr uint32_t kShortRunWords = 8, kShortRunLength = 255;
  std::u16string shortRuns_;
  std::u16string wordUnits_;
  std::vector<WordRef> wordRefs_;
  std::vector<WordRange> wordRanges_;
  size_t longestWord_ = 0;
};

}  // namespace brix
