// The word tables of BadWordList: the skip symbols, the unit infos every list shares, and what
// Init builds from a word list. The matching steps are in BadWordList.cpp.
#include <algorithm>
#include <array>
#include <bitset>

#include "engine/Log.h"
#include "filter/BadWordList.h"
#include "filter/CodeUnitCase.h"

namespace brix {

namespace {

struct SkipRange {
  char16_t first, last;
};

// The skip symbols, grouped as they are documented for content authors.
constexpr SkipRange kSkipRanges[] = {
    // tab, line feed, carriage return, space, ASCII punctuation
    {0x0009, 0x000A},
    {0x000D, 0x000D},
    {0x0020, 0x0020},
    {0x0021, 0x002F},
    {0x003A, 0x0040},
    {0x005B, 0x0060},
    {0x007B, 0x007E},
    // Latin-1 signs, modifier macron
    {0x00A4, 0x00A4},
    {0x00A7, 0x00A8},
    {0x00B0, 0x00B1},
    {0x00B7, 0x00B7},
    {0x00D7, 0x00D7},
    {0x00F7, 0x00F7},
    {0x02C9, 0x02C9},
    // Greek capitals and small letters (not the final sigma U+03C2)
    {0x0391, 0x03A1},
    {0x03A3, 0x03A9},
    {0x03B1, 0x03C1},
    {0x03C3, 0x03C9},
    // general punctuation, euro, letterlike, Roman numerals, arrows
    {0x2014, 0x2016},
    {0x2018, 0x2019},
    {0x201C, 0x201D},
    {0x2026, 0x2026},
    {0x2030, 0x2030},
    {0x203B, 0x203B},
    {0x20AC, 0x20AC},
    {0x2103, 0x2103},
    {0x2116, 0x2116},
    {0x2160, 0x216B},
    {0x2190, 0x2193},
    // mathematical operators
    {0x2208, 0x2208},
    {0x220F, 0x220F},
    {0x2211, 0x2211},
    {0x221A, 0x221A},
    {0x221D, 0x221E},
    {0x2220, 0x2220},
    {0x2225, 0x2225},
    {0x2227, 0x222B},
    {0x222E, 0x222E},
    {0x2234, 0x2237},
    {0x223D, 0x223D},
    {0x2248, 0x2248},
    {0x224C, 0x224C},
    {0x2260, 0x2261},
    {0x2264, 0x2265},
    {0x226E, 0x226F},
    {0x2299, 0x2299},
    {0x22A5, 0x22A5},
    {0x2312, 0x2312},
    // box drawing (not U+250F)
    {0x2500, 0x250E},
    {0x2510, 0x254B},
    // shapes and signs
    {0x25A0, 0x25A1},
    {0x25B2, 0x25B3},
    {0x25C6, 0x25C7},
    {0x25CB, 0x25CB},
    {0x25CE, 0x25CF},
    {0x2605, 0x2606},
    {0x2640, 0x2640},
    {0x2642, 0x2642},
    // CJK punctuation
    {0x3001, 0x3003},
    {0x3005, 0x3005},
    {0x3008, 0x3011},
    {0x3013, 0x3017},
    {0xFE3F, 0xFE3F},
    // full-width forms
    {0xFF01, 0xFF03},
    {0xFF06, 0xFF09},
    {0xFF0B, 0xFF0F},
    {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF3D},
    {0xFF3F, 0xFF40},
    {0xFF5B, 0xFF5E},
    {0xFFE3, 0xFFE3},
    {0xFFE5, 0xFFE5},
};

constexpr size_t CountSkipSymbols() {
  size_t n = 0;
  for (const SkipRange& r : kSkipRanges) n += size_t(r.last - r.first) + 1;
  return n;
}

constexpr auto MakeSkipList() {
  std::array<char16_t, CountSkipSymbols()> list{};
  size_t i = 0;
  for (const SkipRange& r : kSkipRanges)
    for (char32_t c = r.first; c <= r.last; ++c) list[i++] = char16_t(c);
  return list;
}

constexpr auto kToSkipList = MakeSkipList();

// The unit infos of a list without one-character words, the same for every list: built once,
// on the first list's construction, and only read after.
struct SharedUnitTables {
  std::unique_ptr<uint32_t[]> info;
  // (lowercase form, code unit) for every code unit that lowercasing changes, ascending.
  std::vector<std::pair<char16_t, char16_t>> lowered;

  SharedUnitTables(uint32_t kept) : info(std::make_unique_for_overwrite<uint32_t[]>(0x10000)) {
    std::bitset<0x10000> skip;
    for (char16_t c : kToSkipList) skip.set(c);
    for (size_t c = 0; c < 0x10000; ++c) {
      const char16_t lower = ToLowerCodeUnit(char16_t(c));
      info[c] = lower | (skip[c] ? 0 : kept);
      if (lower != c) lowered.emplace_back(lower, char16_t(c));
    }
    std::sort(lowered.begin(), lowered.end());
  }
};

const SharedUnitTables& SharedUnits(uint32_t kept) {
  static const SharedUnitTables tables(kept);
  return tables;
}

}  // namespace

std::u16string_view BadWordList::toSkipList() { return {kToSkipList.data(), kToSkipList.size()}; }

bool BadWordList::IsWhiteSpace(char16_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

BadWordList::BadWordList()
    : lengths_StartWithKey(std::make_unique<uint8_t[]>(kCodeUnits)),
      maxLength_StartWithKey(std::make_unique<uint8_t[]>(kCodeUnits)),
      unitInfo_(SharedUnits(kKept).info.get()),
      starts_(size_t(1) << kMinStartWordBits),
      confirm_(size_t(1) << kMinStartWordBits) {}

void BadWordList::Init(const std::vector<std::u16string>& badWords) {
  if (badWords.empty()) {
    engine::Log::Error("屏蔽字加载失败");
    return;
  }
  engine::Log::InfoF("屏蔽词数量: {0}", badWords.size());

  for (char16_t c : toSkipList()) toSkipBitArray.set(c);

  for (const std::u16string& entry : badWords) {
    std::u16string_view trimmed = entry;
    while (!trimmed.empty() && IsWhiteSpace(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && IsWhiteSpace(trimmed.back())) trimmed.remove_suffix(1);
    std::u16string w = RemoveSymbolsToSkip(trimmed);
    if (w.empty()) continue;
    for (char16_t& c : w) c = ToLowerCodeUnit(c);
    const size_t n = w.size();

    lengths_StartWithKey[w[0]] |= uint8_t(1u << ((n < 8 ? n : 8) - 1));
    const uint8_t capped = uint8_t(n < 255 ? n : 255);
    if (maxLength_StartWithKey[w[0]] < capped) maxLength_StartWithKey[w[0]] = capped;
    longestWord_ = std::max(longestWord_, n);
    const size_t before = badWordSet.size();
    badWordSet.Insert(w);
    if (badWordSet.size() != before) words_.push_back(std::move(w));
  }

  MarkOneCharWords();
  RebuildWordIndex();
}

void BadWordList::MarkOneCharWords() {
  // A code unit is a one-character word when its lowercase form is one: the form itself, when
  // lowercasing keeps it, and the code units lowercasing turns into it.
  const SharedUnitTables& shared = SharedUnits(kKept);
  for (const std::u16string& w : words_) {
    if (w.size() != 1) continue;
    if (!ownUnitInfo_) {
      ownUnitInfo_ = std::make_unique_for_overwrite<uint32_t[]>(kCodeUnits);
      std::copy(shared.info.get(), shared.info.get() + kCodeUnits, ownUnitInfo_.get());
      unitInfo_ = ownUnitInfo_.get();
    }
    const char16_t lower = w[0];
    if (ToLowerCodeUnit(lower) == lower) ownUnitInfo_[lower] |= kOneChar;
    const auto from =
        std::lower_bound(shared.lowered.begin(), shared.lowered.end(), std::pair(lower, char16_t(0)));
    for (auto it = from; it != shared.lowered.end() && it->first == lower; ++it)
      ownUnitInfo_[it->second] |= kOneChar;
  }
}

void BadWordList::RebuildWordIndex() {
  // About one summary word for every four words of two or more units: each word sets one bit
  // of a summary word, so the summaries stay sparse and the runs of words short.
  size_t longer = 0;
  for (const std::u16string& w : words_) longer += w.size() >= 2;
  startWordBits_ = kMinStartWordBits;
  while (startWordBits_ < kMaxStartWordBits && (size_t(1) << startWordBits_) * 4 < longer) ++startWordBits_;
  starts_.assign(size_t(1) << startWordBits_, 0);
  confirm_.assign(size_t(1) << startWordBits_, 0);
  for (const std::u16string& w : words_) {
    const size_t n = w.size();
    if (n < 2) continue;
    const uint32_t pair = uint32_t(w[0]) | uint32_t(w[1]) << 16;
    const uint64_t quad = pair | (n >= 3 ? uint64_t(w[2]) << 32 : 0) | (n >= 4 ? uint64_t(w[3]) << 48 : 0);
    for (int summary = 0; summary < 2; ++summary) {
      const uint64_t pairHash = PairHash(pair, summary), quadHash = QuadHash(quad, summary);
      const unsigned bit = n == 2 ? PairBit(pairHash) : n == 3 ? TripleBit(quadHash) : QuadBit(quadHash);
      const size_t index = summary == 1 && n >= 4 ? QuadRunIndex(quad) : StartWordIndex(pairHash);
      (summary == 0 ? starts_ : confirm_)[index] |= uint64_t(1) << bit;
    }
  }

  // Sorted by run, and in order within it.
  const auto runOf = [this](const std::u16string& w) {
    const uint32_t pair = uint32_t(w[0]) | uint32_t(w[1]) << 16;
    if (w.size() < 4) return StartWordIndex(PairHash(pair));
    return QuadRunIndex(pair | uint64_t(w[2]) << 32 | uint64_t(w[3]) << 48);
  };
  std::vector<std::pair<size_t, const std::u16string*>> sorted;
  for (const std::u16string& w : words_)
    if (w.size() >= 2) sorted.emplace_back(runOf(w), &w);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : *a.second < *b.second;
  });

  wordUnits_.clear();
  wordRefs_.clear();
  wordRanges_.assign(starts_.size(), WordRange{});
  for (const auto& [word, w] : sorted) {
    if (wordRanges_[word].begin == wordRanges_[word].end)
      wordRanges_[word].begin = uint32_t(wordRefs_.size());
    wordRefs_.push_back({uint32_t(wordUnits_.size()), uint32_t(w->size())});
    wordRanges_[word].end = uint32_t(wordRefs_.size());
    wordUnits_ += *w;
  }
  // The few short words of a run also one after the other, each after its length, so
  // that a candidate's words are read from one or two cache lines.
  shortRuns_.clear();
  for (WordRange& range : wordRanges_) {
    bool fits = range.end - range.begin <= kShortRunWords;
    for (uint32_t r = range.begin; fits && r < range.end; ++r) fits = wordRefs_[r].length <= kShortRunLength;
    if (!fits) continue;
    range.shortBegin = uint32_t(shortRuns_.size());
    for (uint32_t r = range.begin; r < range.end; ++r) {
      shortRuns_.push_back(char16_t(wordRefs_[r].length));
      shortRuns_.append(wordUnits_, wordRefs_[r].offset, wordRefs_[r].length);
    }
    range.shortLength = uint32_t(shortRuns_.size() - range.shortBegin);
    range.isShort = true;
  }
}

}  // namespace brix
