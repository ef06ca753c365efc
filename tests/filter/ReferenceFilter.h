/*
 * Finds listed words in UTF-16 text by direct search and masks them. Init fills tables indexed by
 * code unit, plus the word set. Both queries strip the skip symbols, lower the rest, and let the
 * tables reject a start before the set is searched. Init has to come first: until then no
 * character can start a word, so nothing is found and the text comes back unchanged.
 */
#pragma once
// The filter's steps written out as plainly as they are documented for content authors: the
// per-character tables, the set of words, removing the skip symbols with their list of removed
// (index, character) pairs, trying every start, inserting the symbols back. The fast matcher
// must give exactly its answers.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filter/BadWordList.h"
#include "filter/CodeUnitCase.h"

namespace brixtest {

class ReferenceFilter {
 public:
  ReferenceFilter()
      : charPos(0x10000), lengths(0x10000), maxLength(0x10000), endsWord(0x10000), skip(0x10000) {}

  void Init(const std::vector<std::u16string>& badWords) {
    if (badWords.empty()) return;
    for (char16_t c : brix::BadWordList::toSkipList()) skip[c] = true;
    for (const std::u16string& entry : badWords) {
      size_t b = 0, e = entry.size();
      while (b < e && brix::BadWordList::IsWhiteSpace(entry[b])) ++b;
      while (e > b && brix::BadWordList::IsWhiteSpace(entry[e - 1])) --e;
      std::u16string w = Lower(RemoveSymbols(entry.substr(b, e - b), nullptr));
      // An entry made only of skip symbols ends up empty here; the indexing of the first and last
      // unit below relies on it being dropped.
      if (w.empty()) continue;
      const size_t n = w.size();
      // Positions 0 to 6 have a bit each and all later ones share bit 7, so a set bit only permits
      // a match and the word set decides.
      for (size_t k = 0; k < n; ++k) charPos[w[k]] |= uint8_t(1u << (k <= 6 ? k : 7));
      lengths[w[0]] |= uint8_t(1u << ((n < 8 ? n : 8) - 1));
      // Stops at 255, which then means "255 or longer"; zero marks a unit that starts no word.
      if (maxLength[w[0]] < (n < 255 ? n : 255)) maxLength[w[0]] = uint8_t(n < 255 ? n : 255);
      endsWord[w[n - 1]] = true;
      words.insert(w);
    }
  }

  bool IsExistBadWords(const std::u16string& text) const {
    std::u16string s = RemoveSymbols(text, nullptr);
    if (s.empty()) return false;
    s = Lower(s);
    for (size_t cur = 0; cur < s.size(); ++cur) {
      cur = FindFirstChar(s, cur);
      if (cur == s.size()) break;
      size_t end = 0;
      if (lengths[s[cur]] & 1) return true;
      if (StartsWord(s, cur, end)) return true;
    }
    return false;
  }

  std::u16string Filter(const std::u16string& text, char16_t mask = u'*') const {
    std::vector<std::pair<int32_t, char16_t>> removed;
    const std::u16string stripped = RemoveSymbols(text, &removed);
    std::u16string builder = stripped;
    const std::u16string s = Lower(stripped);
    for (size_t cur = 0; cur < s.size(); ++cur) {
      cur = FindFirstChar(s, cur);
      if (cur == s.size()) break;
      size_t end = 0, length = 0;
      if (lengths[s[cur]] & 1)
        length = 1;
      else if (StartsWord(s, cur, end))
        length = end - cur + 1;
      // The scan goes on at the next unit, not after the word, and reads the unmasked copy, so
      // overlaps are masked too: with "ab" and "bc", "abc" becomes "***".
      for (size_t i = cur; i < cur + length; ++i) builder[i] = mask;
    }
    // Removal ran from the end, so walking the list backwards inserts at rising indices, each
    // valid once the earlier ones are back: for "a-b-c" with '-' skipped, 1 and then 3.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
      builder.insert(size_t(it->first), 1, it->second);
    return builder;
  }

 private:
  std::u16string RemoveSymbols(const std::u16string& text,
                               std::vector<std::pair<int32_t, char16_t>>* removed) const {
    // Each kept character goes to the front of the builder: built backwards, then turned round.
    std::u16string reversed;
    for (size_t index = text.size(); index-- > 0;) {
      if (!skip[text[index]])
        reversed.push_back(text[index]);
      else if (removed)
        removed->emplace_back(int32_t(index), text[index]);
    }
    return std::u16string(reversed.rbegin(), reversed.rend());
  }
  static std::u16string Lower(std::u16string s) {
    for (char16_t& c : s) c = brix::ToLowerCodeUnit(c);
    return s;
  }
  size_t FindFirstChar(const std::u16string& s, size_t i) const {
    while (i < s.size() && maxLength[s[i]] == 0) ++i;
    return i;
  }
  bool StartsWord(const std::u16string& s, size_t cur, size_t& endIndex) const {
    endIndex = 0;
    // Starts at the second unit because callers test one-unit words through bit 0 of lengths. The
    // shortest word wins: with "ab" and "abc", only "ab" is reported.
    for (size_t nth = 1; nth < s.size() - cur; ++nth) {
      const uint8_t m = maxLength[s[cur]];
      if (m != 255 && nth >= m) return false;
      if (!(charPos[s[cur + nth]] & (1u << (nth <= 6 ? nth : 7)))) return false;
      if (endsWord[s[cur + nth]] && words.count(std::u16string_view(s).substr(cur, nth + 1))) {
        endIndex = cur + nth;
        return true;
      }
    }
    return false;
  }

  std::vector<uint8_t> charPos, lengths, maxLength;
  std::vector<bool> endsWord, skip;
  std::set<std::u16string, std::less<>> words;
};

}  // namespace brixtest
