#include "filter/BadWordList.h"

#include <array>

#include "engine/Log.h"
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

}  // namespace

std::u16string_view BadWordList::toSkipList() { return {kToSkipList.data(), kToSkipList.size()}; }

bool BadWordList::IsWhiteSpace(char16_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

BadWordList::BadWordList()
    : charPos_InAllBadWords(std::make_unique<uint8_t[]>(kCodeUnits)),
      lengths_StartWithKey(std::make_unique<uint8_t[]>(kCodeUnits)),
      maxLength_StartWithKey(std::make_unique<uint8_t[]>(kCodeUnits)) {}

void BadWordList::LowerCase(std::u16string& s) {
  for (char16_t& c : s) c = ToLowerCodeUnit(c);
}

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
    LowerCase(w);
    const size_t n = w.size();

    for (size_t k = 0; k < n; ++k) charPos_InAllBadWords[w[k]] |= uint8_t(1u << (k <= 6 ? k : 7));
    lengths_StartWithKey[w[0]] |= uint8_t(1u << ((n < 8 ? n : 8) - 1));
    const uint8_t capped = uint8_t(n < 255 ? n : 255);
    if (maxLength_StartWithKey[w[0]] < capped) maxLength_StartWithKey[w[0]] = capped;
    isHasBadWord_EndWithKey.set(w[n - 1]);
    badWordSet.Insert(w);
  }
}

std::u16string BadWordList::RemoveSymbolsToSkip(std::u16string_view text) const {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (!IsSkipSymbol(c)) out.push_back(c);
  return out;
}

std::u16string BadWordList::RemoveSymbolsToSkip(std::u16string_view text,
                                                std::vector<RemovedSymbol>& removed) const {
  removed.clear();
  // The builder grows at its front while the text is read from its end: characters are written
  // backwards into a buffer and the filled tail is the result.
  std::u16string builder(text.size(), u'\0');
  size_t front = text.size();
  for (size_t index = text.size(); index-- > 0;) {
    const char16_t c = text[index];
    if (!IsSkipSymbol(c))
      builder[--front] = c;
    else
      removed.emplace_back(int32_t(index), c);
  }
  builder.erase(0, front);
  return builder;
}

size_t BadWordList::FindFirstChar_IsFirstCharOfBadWords(std::u16string_view s, size_t index) const {
  while (index < s.size() && !IsFirstCharOfBadWords(s[index])) ++index;
  return index;
}

bool BadWordList::HasBadWord_StartWithCurPos(std::u16string_view s, size_t cur, size_t& endIndex) const {
  endIndex = 0;
  const uint8_t m = maxLength_StartWithKey[s[cur]];
  // The candidate's hash grows with it, so a set lookup never rehashes the candidate.
  uint64_t hash = WordSet::HashStep(WordSet::kHashSeed, s[cur]);
  for (size_t nth = 1; nth < s.size() - cur; ++nth) {
    if (m != 255 && nth >= m) return false;
    const char16_t c = s[cur + nth];
    if (!IsNthCharOfBadWords(c, nth)) return false;
    hash = WordSet::HashStep(hash, c);
    if (IsEndCharOfBadWords(c)) {
      const std::u16string_view candidate = s.substr(cur, nth + 1);
      if (badWordSet.Contains(candidate, hash)) {
        endIndex = cur + nth;
        return true;
      }
    }
  }
  return false;
}

bool BadWordList::IsExistBadWords(std::u16string_view text) const {
  std::u16string s = RemoveSymbolsToSkip(text);
  if (s.empty()) return false;
  LowerCase(s);
  size_t endIndex = 0;
  for (size_t cur = 0; cur < s.size(); ++cur) {
    cur = FindFirstChar_IsFirstCharOfBadWords(s, cur);
    if (cur == s.size()) break;
    if (HasBadWord_LengthIs1_StartWithKey(s[cur])) return true;
    if (HasBadWord_StartWithCurPos(s, cur, endIndex)) return true;
  }
  return false;
}

BadWordList::Detection BadWordList::DetectBadWords(std::u16string_view stripped) const {
  Detection result;
  if (stripped.empty()) return result;
  std::u16string s(stripped);
  LowerCase(s);
  size_t end = 0;
  for (size_t cur = 0; cur < s.size(); ++cur) {
    cur = FindFirstChar_IsFirstCharOfBadWords(s, cur);
    if (cur == s.size()) break;
    if (HasBadWord_LengthIs1_StartWithKey(s[cur]))
      result.emplace_back(int32_t(cur), 1);
    else if (HasBadWord_StartWithCurPos(s, cur, end))
      result.emplace_back(int32_t(cur), int32_t(end - cur + 1));
  }
  return result;
}

void BadWordList::AddRemovedSymbol(std::u16string& builder, const std::vector<RemovedSymbol>& removed) {
  if (removed.empty()) return;
  // Inserting each symbol at its index, in ascending index order, is a merge: the symbols take
  // their old places and the other characters fill the gaps in order.
  std::u16string merged(builder.size() + removed.size(), u'\0');
  size_t from = 0, to = 0;
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    const size_t index = size_t(it->first);
    while (to < index) merged[to++] = builder[from++];
    merged[to++] = it->second;
  }
  while (from < builder.size()) merged[to++] = builder[from++];
  builder = std::move(merged);
}

std::u16string BadWordList::Filter(std::u16string_view text, char16_t mask) const {
  std::vector<RemovedSymbol> removed;
  std::u16string builder = RemoveSymbolsToSkip(text, removed);
  for (const auto& [start, length] : DetectBadWords(builder))
    for (int32_t i = start; i < start + length; ++i) builder[size_t(i)] = mask;
  AddRemovedSymbol(builder, removed);
  return builder;
}

}  // namespace brix
