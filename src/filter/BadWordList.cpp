#include "filter/BadWordList.h"

#include <algorithm>
#include <array>

#include "engine/Log.h"
#include "filter/CodeUnitCase.h"
#include "filter/Utf16Text.h"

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
      maxLength_StartWithKey(std::make_unique<uint8_t[]>(kCodeUnits)),
      unitTable_(std::make_unique<uint32_t[]>(kCodeUnits)),
      starts_(size_t(1) << kStartWordBits),
      prefixes_((size_t(1) << kPrefixBits) / 64) {
  for (size_t c = 0; c < kCodeUnits; ++c) unitTable_[c] = ToLowerCodeUnit(char16_t(c));
}

void BadWordList::LowerCase(std::u16string& s) {
  for (char16_t& c : s) c = ToLowerCodeUnit(c);
}

void BadWordList::Init(const std::vector<std::u16string>& badWords) {
  if (badWords.empty()) {
    engine::Log::Error("屏蔽字加载失败");
    return;
  }
  engine::Log::InfoF("屏蔽词数量: {0}", badWords.size());

  for (char16_t c : toSkipList()) {
    toSkipBitArray.set(c);
    unitTable_[c] |= kUnitSkip;
  }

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
    longestWord_ = std::max(longestWord_, n);
    if (n >= 2) {
      const uint32_t pair = PairKey(w[0], w[1]);
      starts_[StartWordIndex(pair)] |= uint64_t(1) << (n == 2 ? PairWordBit(pair) : TripleBit(pair, w[2]));
    }
    uint64_t hash = WordSet::HashStep(WordSet::kHashSeed, w[0]);
    for (size_t k = 1; k < n; ++k) {
      hash = WordSet::HashStep(hash, w[k]);
      const size_t p = PrefixIndex(hash);
      prefixes_[p >> 6] |= uint64_t(1) << (p & 63);
    }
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
  const size_t n = s.size();
  const char16_t* p = s.data();
  const uint8_t* lengths = lengths_StartWithKey.get();
  // A candidate is rare in ordinary text, so the loop's one branch is nearly always the same.
  const uint64_t* starts = starts_.data();
  for (; index + 2 < n; ++index) {
    const uint32_t pair = PairKey(p[index], p[index + 1]);
    const uint64_t word = starts[StartWordIndex(pair)];
    if ((lengths[p[index]] & 1) | (word >> PairWordBit(pair) & 1) |
        (word >> TripleBit(pair, p[index + 2]) & 1))
      return index;
  }
  // Near the end only the shorter words fit.
  if (index + 1 < n) {
    const uint32_t pair = PairKey(p[index], p[index + 1]);
    if ((lengths[p[index]] & 1) | (starts[StartWordIndex(pair)] >> PairWordBit(pair) & 1)) return index;
    ++index;
  }
  if (index < n && (lengths[p[index]] & 1)) return index;
  return n;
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
    if (!MayBePrefix(hash)) return false;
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

template <class Found>
void BadWordList::Detect(std::u16string_view s, size_t limit, Found&& found) const {
  size_t end = 0;
  for (size_t cur = 0; cur < limit; ++cur) {
    cur = FindFirstChar_IsFirstCharOfBadWords(s, cur);
    if (cur >= limit) break;
    if (HasBadWord_LengthIs1_StartWithKey(s[cur])) {
      if (found(cur, size_t(1))) return;
    } else if (HasBadWord_StartWithCurPos(s, cur, end)) {
      if (found(cur, end - cur + 1)) return;
    }
  }
}

bool BadWordList::IsExistBadWords(std::u16string_view text) const {
  std::u16string s = RemoveSymbolsToSkip(text);
  if (s.empty()) return false;
  LowerCase(s);
  bool exists = false;
  Detect(s, s.size(), [&](size_t, size_t) { return exists = true; });
  return exists;
}

BadWordList::Detection BadWordList::DetectBadWords(std::u16string_view stripped) const {
  Detection result;
  if (stripped.empty()) return result;
  std::u16string s(stripped);
  LowerCase(s);
  Detect(s, s.size(), [&](size_t start, size_t length) {
    result.emplace_back(int32_t(start), int32_t(length));
    return false;
  });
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

// A window on the stripped, lowercased form of a UTF-8 text: code units base to base + size.
struct BadWordList::Window {
  std::unique_ptr<char16_t[]> units;
  std::unique_ptr<size_t[]> at;  // byte offset of the character each unit belongs to
  size_t capacity = 0, size = 0, base = 0;

  void Reserve(size_t n) {
    if (n <= capacity) return;
    units = std::make_unique_for_overwrite<char16_t[]>(n);
    at = std::make_unique_for_overwrite<size_t[]>(n);
    capacity = n;
  }
  size_t OffsetOf(size_t j) const { return at[j - base]; }
};

namespace {
constexpr size_t kWindowBlock = 8192;  // code units whose starts are tried per pass
}

void BadWordList::DecodeUtf8(std::string_view text, size_t& from, Window& window, size_t target) const {
  size_t i = from;  // a local: the stores below could alias the caller's
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  char16_t* units = window.units.get();
  size_t* at = window.at.get();
  size_t o = window.size;
  const uint32_t* table = unitTable_.get();
  // The window has room for target + 1 units: a character adds at most two.
  while (o < target && i < n) {
    const size_t start = i;
    const uint8_t b0 = p[i];
    char16_t unit;
    if (b0 < 0x80) {
      unit = b0;
      i += 1;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
               (p[i + 2] & 0xC0) == 0x80 && (b0 != 0xE0 || p[i + 1] >= 0xA0) &&
               (b0 != 0xED || p[i + 1] < 0xA0)) {
      // Three bytes, neither overlong nor a surrogate: most of CJK text.
      unit = char16_t((b0 & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F));
      i += 3;
    } else {
      char32_t cp = 0;
      const int len = Utf8SequenceLength(p + i, n - i, cp);
      if (len == 0 || cp >= 0x10000) {
        // Two code units, neither skipped nor changed by lowercasing.
        if (len == 0) {
          units[o] = kStrayByteLead;
          units[o + 1] = char16_t(kStrayByteBase + b0);
          i += 1;
        } else {
          units[o] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
          units[o + 1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
          i += size_t(len);
        }
        at[o] = at[o + 1] = start;
        o += 2;
        continue;
      }
      unit = char16_t(cp);
      i += size_t(len);
    }
    // Written always, kept only when it is not a skip symbol: no branch on the character.
    const uint32_t info = table[unit];
    units[o] = char16_t(info);
    at[o] = start;
    o += (info & kUnitSkip) ? 0 : 1;
  }
  window.size = o;
  from = i;
}

template <class Found, class Done>
void BadWordList::ScanUtf8(std::string_view text, Window& window, Found&& found, Done&& done) const {
  // Every start of a block is tried with the longest word's length of text after it in the
  // window, so no match is cut short; the rest moves to the front for the next block.
  const size_t reach = std::max<size_t>(longestWord_, 3);
  window.Reserve(kWindowBlock + reach + 2);
  window.size = window.base = 0;
  size_t i = 0;
  bool stop = false;
  for (;;) {
    DecodeUtf8(text, i, window, kWindowBlock + reach);
    const bool last = i == text.size();
    const size_t limit = last ? window.size : kWindowBlock;
    Detect(std::u16string_view(window.units.get(), window.size), limit,
           [&](size_t start, size_t length) { return stop = found(window.base + start, length); });
    if (stop || last) break;
    done(window.base + limit);
    std::copy(window.units.get() + limit, window.units.get() + window.size, window.units.get());
    std::copy(window.at.get() + limit, window.at.get() + window.size, window.at.get());
    window.base += limit;
    window.size -= limit;
  }
  done(window.base + window.size);
}

bool BadWordList::IsExistBadWordsUtf8(std::string_view text) const {
  thread_local Window window;
  bool exists = false;
  ScanUtf8(
      text, window, [&](size_t, size_t) { return exists = true; }, [](size_t) {});
  return exists;
}

std::string BadWordList::FilterUtf8(std::string_view text, char16_t mask) const {
  thread_local Window window;
  const std::string maskText = Utf16ToUtf8(std::u16string_view(&mask, 1));
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  std::string out;
  out.reserve(text.size() + 16);
  size_t copied = 0;  // bytes of text that are in out, masked or not
  // Masks the stripped code units [from, to): each one's character is replaced by one mask per
  // code unit; the skip symbols between them stay as they were.
  auto maskUnits = [&](size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      const size_t offset = window.OffsetOf(j);
      if (offset >= copied) {
        out.append(text, copied, offset - copied);
        char32_t cp = 0;
        const int len = Utf8SequenceLength(p + offset, text.size() - offset, cp);
        copied = offset + size_t(len == 0 ? 1 : len);
      }
      out += maskText;
    }
  };
  // Overlapping and adjacent matches are masked as one run.
  size_t runStart = 0, runEnd = 0;
  ScanUtf8(
      text, window,
      [&](size_t start, size_t length) {
        if (start > runEnd) {
          maskUnits(runStart, runEnd);
          runStart = start;
        }
        runEnd = std::max(runEnd, start + length);
        return false;
      },
      [&](size_t end) {
        // What the window lets go of must be masked now; the rest of the run waits.
        const size_t to = std::min(runEnd, end);
        if (runStart < to) maskUnits(runStart, to);
        runStart = std::max(runStart, to);
      });
  out.append(text, copied);
  return out;
}

}  // namespace brix
