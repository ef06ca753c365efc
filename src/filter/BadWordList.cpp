#include "filter/BadWordList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Log.h"
#include "filter/CodeUnitCase.h"
#include "filter/GroupBytesNeon.h"
#include "filter/Utf16Text.h"

namespace brix {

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

size_t BadWordList::Candidates(const Unit* s, size_t index, size_t stop, uint32_t* out) const {
  const uint64_t* starts = starts_.data();
  // The four units from `index`, the first in the low bits.
  uint64_t quad = uint64_t(UnitOf(s[index].info)) | uint64_t(UnitOf(s[index + 1].info)) << 16 |
                  uint64_t(UnitOf(s[index + 2].info)) << 32;
  size_t count = 0;
  // Written always, counted only when the start may begin a word: no branch on the text.
  for (; index < stop; ++index) {
    quad |= uint64_t(UnitOf(s[index + 3].info)) << 48;
    const uint64_t pairHash = PairHash(uint32_t(quad));
    const uint64_t word = starts[StartWordIndex(pairHash)];
    const uint64_t quadHash = QuadHash(quad);
    out[count] = uint32_t(index);
    count += MayBegin(word, pairHash, quadHash) | ((s[index].info >> 17) & 1);
    quad >>= 16;
  }
  return count;
}

size_t BadWordList::ShortestWordAt(const Unit* s, size_t size, size_t cur, unsigned runs) const {
  if (s[cur].info & kOneChar) return 1;
  if (cur + 1 >= size) return 0;
  const uint32_t pair = uint32_t(UnitOf(s[cur].info)) | uint32_t(UnitOf(s[cur + 1].info)) << 16;
  const size_t pairRun = StartWordIndex(PairHash(pair));
  // Every word of two or three units that the text goes on with is in the pair's run, every
  // longer one in its four units' run: a longer one found in the pair's run is there because the
  // two runs are one.
  const size_t inPairRun = (runs & kShortRun) ? ShortestInRun(wordRanges_[pairRun], s, size, cur) : 0;
  if (inPairRun != 0 || !(runs & kLongRun) || cur + 4 > size) return inPairRun;
  const size_t quadRun =
      QuadRunIndex(pair | uint64_t(UnitOf(s[cur + 2].info)) << 32 | uint64_t(UnitOf(s[cur + 3].info)) << 48);
  return ShortestInRun(wordRanges_[quadRun], s, size, cur);
}

size_t BadWordList::ShortestInRun(const WordRange& range, const Unit* s, size_t size, size_t cur) const {
  if (range.begin == range.end) return 0;
  if (range.isShort) {
    // Sorted, so the first word that the text goes on with is the shortest.
    const char16_t* w = shortRuns_.data() + range.shortBegin;
    const char16_t* const end = w + range.shortLength;
    for (size_t length; w < end; w += 1 + length) {
      length = w[0];
      if (cur + length > size) continue;
      size_t k = 0;
      while (k < length && w[1 + k] == UnitOf(s[cur + k].info)) ++k;
      if (k == length) return length;
    }
    return 0;
  }
  // The words of [lo, hi) all begin with the `length` units from cur, in sorted order, so the
  // one that is those units alone comes first; the next unit narrows the run to those that go on
  // with it.
  const WordRef* refs = wordRefs_.data();
  const char16_t* units = wordUnits_.data();
  // In the words' order.
  const uint32_t pair = uint32_t(UnitOf(s[cur].info)) << 16 | UnitOf(s[cur + 1].info);
  const auto pairOf = [&](const WordRef& r) { return uint32_t(units[r.offset]) << 16 | units[r.offset + 1]; };
  size_t lo = size_t(std::lower_bound(refs + range.begin, refs + range.end, pair,
                                      [&](const WordRef& r, uint32_t v) { return pairOf(r) < v; }) -
                     refs);
  size_t hi = size_t(std::upper_bound(refs + lo, refs + range.end, pair,
                                      [&](uint32_t v, const WordRef& r) { return v < pairOf(r); }) -
                     refs);
  if (lo == hi) return 0;
  for (size_t length = 2;; ++length) {
    if (refs[lo].length == length) return length;
    if (cur + length >= size) return 0;
    const char16_t c = UnitOf(s[cur + length].info);
    const auto below = [&](const WordRef& r, char16_t v) { return units[r.offset + length] < v; };
    const auto above = [&](char16_t v, const WordRef& r) { return v < units[r.offset + length]; };
    lo = size_t(std::lower_bound(refs + lo, refs + hi, c, below) - refs);
    hi = size_t(std::upper_bound(refs + lo, refs + hi, c, above) - refs);
    if (lo == hi) return 0;
  }
}

template <class Found>
void BadWordList::Detect(const Unit* s, size_t size, size_t limit, Found&& found) const {
  if (words_.empty()) return;
  // Starts with three units after them go through the summary, a batch at a time; the last few
  // are tried one by one.
  const size_t stop = std::min(limit, size >= 3 ? size - 3 : 0);
  constexpr size_t kBatch = 512;
  uint32_t candidates[kBatch];
  for (size_t from = 0; from < stop; from += kBatch) {
    size_t count = Candidates(s, from, std::min(stop, from + kBatch), candidates);
    // Those the second summary turns away are dropped, again without a branch on the text. Its
    // word for the starts of longer words is the one their first four units hash to, so that a
    // pair that begins many words lets few starts pass; both summaries must let a start pass for
    // the same kind of word, and that kind says which runs are looked at.
    size_t confirmed = 0;
    uint8_t runs[kBatch];
    for (size_t c = 0; c < count; ++c) {
      const Unit* at = s + candidates[c];
      const uint64_t quad = uint64_t(UnitOf(at[0].info)) | uint64_t(UnitOf(at[1].info)) << 16 |
                            uint64_t(UnitOf(at[2].info)) << 32 | uint64_t(UnitOf(at[3].info)) << 48;
      const uint64_t pairHash0 = PairHash(uint32_t(quad)), quadHash0 = QuadHash(quad);
      const uint64_t pairHash1 = PairHash(uint32_t(quad), 1), quadHash1 = QuadHash(quad, 1);
      const uint64_t first = starts_[StartWordIndex(pairHash0)];
      const uint64_t shortWord = confirm_[StartWordIndex(pairHash1)], longWord = confirm_[QuadRunIndex(quad)];
      const unsigned shortRun =
          unsigned((first >> PairBit(pairHash0) | first >> TripleBit(quadHash0)) &
                   (shortWord >> PairBit(pairHash1) | shortWord >> TripleBit(quadHash1)) & 1);
      const unsigned longRun = unsigned((first >> QuadBit(quadHash0)) & (longWord >> QuadBit(quadHash1)) & 1);
      const unsigned kind = shortRun | longRun << 1 | ((at[0].info >> 15) & 4);
      candidates[confirmed] = candidates[c];
      runs[confirmed] = uint8_t(kind);
      confirmed += kind != 0;
    }
    count = confirmed;
    // The candidates' runs of words are fetched together, so that their cache misses overlap:
    // first where each run is, then the run.
    const WordRange* ranges[kBatch];
    for (size_t c = 0; c < count; ++c) {
      const Unit* at = s + candidates[c];
      const uint64_t quad = uint64_t(UnitOf(at[0].info)) | uint64_t(UnitOf(at[1].info)) << 16 |
                            uint64_t(UnitOf(at[2].info)) << 32 | uint64_t(UnitOf(at[3].info)) << 48;
      ranges[c] =
          &wordRanges_[(runs[c] & kShortRun) ? StartWordIndex(PairHash(uint32_t(quad))) : QuadRunIndex(quad)];
      __builtin_prefetch(ranges[c]);
    }
    for (size_t c = 0; c < count; ++c) __builtin_prefetch(shortRuns_.data() + ranges[c]->shortBegin);
    for (size_t c = 0; c < count; ++c)
      if (const size_t length = ShortestWordAt(s, size, candidates[c], runs[c]);
          length != 0 && found(candidates[c], length))
        return;
  }
  for (size_t cur = stop; cur < limit; ++cur) {
    if (!IsFirstCharOfBadWords(UnitOf(s[cur].info))) continue;
    if (const size_t length = ShortestWordAt(s, size, cur); length != 0 && found(cur, length)) return;
  }
}

bool BadWordList::IsExistBadWords(std::u16string_view text) const {
  std::vector<Unit> s;
  s.reserve(text.size());
  for (char16_t c : text)
    if (const uint32_t info = unitInfo_[c]; info & kKept) s.push_back({info, 0});
  bool exists = false;
  Detect(s.data(), s.size(), s.size(), [&](size_t, size_t) { return exists = true; });
  return exists;
}

BadWordList::Detection BadWordList::DetectBadWords(std::u16string_view stripped) const {
  Detection result;
  std::vector<Unit> s(stripped.size());
  for (size_t i = 0; i < stripped.size(); ++i) s[i] = {unitInfo_[stripped[i]], 0};
  Detect(s.data(), s.size(), s.size(), [&](size_t start, size_t length) {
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

// A window on the stripped, lowercased form of a UTF-8 text: code units base to base + size, as
// unit infos, and the byte offset of each one's character less byteBase.
struct BadWordList::Window {
  std::unique_ptr<Unit[]> units;
  size_t capacity = 0, size = 0, base = 0, byteBase = 0;

  void Reserve(size_t n) {
    if (n <= capacity) return;
    units = std::make_unique_for_overwrite<Unit[]>(n);
    capacity = n;
  }
  size_t OffsetOf(size_t j) const { return byteBase + units[j - base].at; }
  // Drops the units below `limit` (counted in the window); the offsets that stay are counted from
  // the first of them, so that they stay small.
  void Advance(size_t limit) {
    const uint32_t shift = units[limit].at;
    for (size_t j = limit; j < size; ++j) units[j - limit] = {units[j].info, units[j].at - shift};
    byteBase += shift;
    base += limit;
    size -= limit;
  }
};

namespace {

constexpr size_t kWindowBlock = 8192;  // code units whose starts are tried per pass
constexpr size_t kGroup = 64;          // bytes whose character starts are found at once
constexpr size_t kGroupStep = 56;      // bytes where the characters read by a group begin

// The length of the character a byte begins when it has one to three bytes; 0 for a byte that
// begins a four-byte character or none (C0, C1 and F5 to FF begin only overlong or too large ones).
constexpr auto MakeLeadLengths() {
  std::array<uint8_t, 256> lengths{};
  for (int b = 0; b < 256; ++b)
    lengths[size_t(b)] = uint8_t(b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : 0);
  return lengths;
}

constexpr auto kLeadLengths = MakeLeadLengths();

// The length of a valid UTF-8 character from its first byte.
constexpr auto MakeCharLengths() {
  std::array<uint8_t, 256> lengths{};
  for (int b = 0; b < 256; ++b) lengths[size_t(b)] = uint8_t(b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4);
  return lengths;
}

constexpr auto kCharLengths = MakeCharLengths();

template <class T>
inline T LoadLittleEndian(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof v == 8)
      v = __builtin_bswap64(v);
    else
      v = __builtin_bswap32(v);
  }
  return v;
}

#if !defined(__SSE2__) && !defined(__ARM_NEON)
// Bit k set when byte k of the 8 at p begins a character (is not 10xxxxxx).
inline uint64_t StartBits8(const uint8_t* p) {
  const uint64_t w = LoadLittleEndian<uint64_t>(p);
  const uint64_t starts = ~(w & ~(w << 1)) & 0x8080808080808080ull;
  return (starts >> 7) * 0x0102040810204080ull >> 56;
}
#endif

}  // namespace

size_t BadWordList::DecodeOne(const uint8_t* p, size_t n, size_t i, Window& window, size_t& o) const {
  const uint32_t* info = unitInfo_;
  char32_t cp = 0;
  const int len = Utf8SequenceLength(p + i, n - i, cp);
  const uint32_t at = uint32_t(i - window.byteBase);
  if (len == 0 || cp >= 0x10000) {
    // Two code units, neither skipped nor changed by lowercasing.
    const char16_t first = len == 0 ? kStrayByteLead : char16_t(0xD800 + ((cp - 0x10000) >> 10));
    const char16_t second =
        len == 0 ? char16_t(kStrayByteBase + p[i]) : char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
    window.units[o] = {info[first], at};
    window.units[o + 1] = {info[second], at};
    o += 2;
    return i + (len == 0 ? 1 : size_t(len));
  }
  const uint32_t u = info[cp];
  window.units[o] = {u, at};
  o += (u & kKept) ? 1 : 0;
  return i + size_t(len);
}

namespace {

// Reads the characters that begin in the first `avail` (at most kGroupStep) of the kGroup bytes
// at q, the first of which begins one, into units from `count` on, and returns the index of the
// first byte after them, with kGroupStopped set when a character that is not one of one to three
// bytes stopped the group there. The distance from a character's first byte to the next byte
// that is no continuation byte is its length, so characters follow each other without a branch
// on their kind.
constexpr size_t kGroupStopped = size_t(1) << 63;

}  // namespace

namespace {

// The loop of ReadGroup, with or without checking each character's bytes: kChecked stops at a
// character that is not one of one to three bytes; without it every character must be one.
template <bool kChecked, class Unit>
inline size_t ReadCharacters(const uint8_t* q, size_t avail, uint64_t starts, const uint32_t* info,
                             Unit* units, uint32_t offset, size_t& count) {
  size_t o = count, k = 0;
  while (k < avail) {
    // Never without a start: see ReadGroup.
    const size_t next = size_t(__builtin_ctzll(starts));
    starts &= starts - 1;
    const uint32_t length = uint32_t(next - k);
    const uint32_t w = LoadLittleEndian<uint32_t>(q + k);
    // The character's bytes, the first one highest; continuation bytes have bit 6 clear.
    const uint32_t v = __builtin_bswap32(w) >> ((32 - 8 * length) & 31);
    const uint32_t cp = (v >> 4 & 0xF000) | (v >> 2 & 0x0FC0) | (v & 0x7F);
    // Three bytes E0 80 xx to E0 9F xx are too long a form, ED A0 xx to ED BF xx a surrogate.
    if (kChecked &&
        ((kLeadLengths[w & 0xFF] != length) | (v - 0xE08000u < 0x2000) | (v - 0xEDA000u < 0x2000))) {
      count = o;
      return k | kGroupStopped;
    }
    const uint32_t u = info[cp];
    units[o] = {u, offset + uint32_t(k)};
    o += (u >> 16) & 1;
    k = next;
  }
  count = o;
  return k;
}

}  // namespace

size_t BadWordList::ReadGroup(const uint8_t* q, size_t avail, const uint32_t* info, Unit* units,
                              uint32_t offset, size_t& count) {
  uint64_t starts = 0;
#if defined(__SSE2__) || defined(__ARM_NEON)
  // Bytes above 0xBF or below 0x80, as signed bytes those above -65, are no continuation bytes.
  // The other comparisons sort the lead bytes, so that a group whose characters are all of one
  // to three bytes, as almost all are, is read without checking each one.
  uint64_t high = 0, fromC2 = 0, fromE0 = 0, fromE1 = 0, fromF0 = 0, isED = 0;
#if defined(__ARM_NEON)
  neon::SortGroupBytes(q, starts, high, fromC2, fromE0, fromE1, fromF0, isED);
#else
  for (size_t k = 0; k < kGroup; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + k));
    const auto bits = [k](__m128i m) { return uint64_t(uint32_t(_mm_movemask_epi8(m))) << k; };
    starts |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-65)));
    high |= bits(bytes);
    fromC2 |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(int8_t(0xC1))));
    fromE0 |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(int8_t(0xDF))));
    fromE1 |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(int8_t(0xE0))));
    fromF0 |= bits(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(int8_t(0xEF))));
    isED |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(int8_t(0xED))));
  }
#endif
  // The signed comparisons hold for ASCII too: only the high bytes count.
  const uint64_t lead2 = high & fromC2 & ~fromE0;          // C2 to DF
  const uint64_t lead3 = high & fromE1 & ~fromF0 & ~isED;  // E1 to EF but ED
  const uint64_t odd = high & starts & ~(lead2 | lead3);   // C0, C1, E0, ED, F0 to FF
  const uint64_t continuation = high & ~starts;
  // The bytes of the characters that begin below kGroupStep and the byte after each.
  constexpr uint64_t kRead = (uint64_t(1) << (kGroupStep + 3)) - 1;
  const bool plain = (((continuation ^ (lead2 << 1 | lead3 << 1 | lead3 << 2)) | odd) & kRead) == 0;
#else
  for (size_t k = 0; k < kGroup; k += 8) starts |= StartBits8(q + k) << k;
  constexpr bool plain = false;
#endif
  // The first start is the group's first byte. The last byte counts as a start too, so that a
  // start is always left: a character from below kGroupStep with none before it ends there, too
  // long for any character read here, while the loop stops at it.
  starts = (starts & (starts - 1)) | uint64_t(1) << 63;
  return plain ? ReadCharacters<false>(q, avail, starts, info, units, offset, count)
               : ReadCharacters<true>(q, avail, starts, info, units, offset, count);
}

void BadWordList::DecodeUtf8(std::string_view text, size_t& from, Window& window, size_t target) const {
  size_t i = from;  // locals: the stores below could alias the caller's
  size_t o = window.size;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // The window has room for target + kGroupStep units: a group adds at most one per byte.
  while (o < target && i < n) {
    if ((p[i] & 0xC0) == 0x80) {
      i = DecodeOne(p, n, i, window, o);
      continue;
    }
    const uint32_t offset = uint32_t(i - window.byteBase);
    size_t end;
    if (n - i >= kGroup) {
      end = ReadGroup(p + i, kGroupStep, unitInfo_, window.units.get(), offset, o);
    } else {
      // The last bytes are read from a copy with zeros after them, which end any character.
      uint8_t tail[kGroup] = {};
      std::copy(p + i, p + n, tail);
      end = ReadGroup(tail, std::min(n - i, kGroupStep), unitInfo_, window.units.get(), offset, o);
    }
    // A character the group does not read: from its first byte on, one at a time.
    i = (end & kGroupStopped) ? DecodeOne(p, n, i + (end & ~kGroupStopped), window, o) : i + end;
  }
  window.size = o;
  from = i;
}

template <class Found, class Done>
void BadWordList::ScanUtf8(std::string_view text, Window& window, Found&& found, Done&& done) const {
  // Every start of a block is tried with the longest word's length of text after it in the
  // window, so no match is cut short; the rest moves to the front for the next block.
  const size_t reach = std::max<size_t>(longestWord_, 3);
  window.Reserve(kWindowBlock + reach + kGroupStep + 2);
  window.size = window.base = window.byteBase = 0;
  size_t i = 0;
  bool stop = false;
  for (;;) {
    DecodeUtf8(text, i, window, kWindowBlock + reach);
    const bool last = i == text.size();
    const size_t limit = last ? window.size : kWindowBlock;
    Detect(window.units.get(), window.size, limit,
           [&](size_t start, size_t length) { return stop = found(window.base + start, length); });
    if (stop || last) break;
    done(window.base + limit);
    window.Advance(limit);
  }
  done(window.base + window.size);
}

std::u16string BadWordList::Filter(std::u16string_view text, char16_t mask) const {
  // The same window as for UTF-8 text, its offsets counting code units: the text is read a block
  // at a time, so a long text costs per unit what a chat line does.
  std::u16string out(text);
  if (words_.empty()) return out;
  thread_local Window window;
  const size_t reach = std::max<size_t>(longestWord_, 3);
  window.Reserve(kWindowBlock + reach);
  window.size = window.base = window.byteBase = 0;
  size_t i = 0;
  for (;;) {
    // Written always, counted only when kept: a branch on each unit's kind would be mispredicted
    // about once in five units on a long text. Locals, as the stores could alias the window's
    // fields.
    {
      Unit* const units = window.units.get();
      const uint32_t* const info = unitInfo_;
      const size_t byteBase = window.byteBase;
      size_t o = window.size;
      for (; i < text.size() && o < kWindowBlock + reach; ++i) {
        const uint32_t u = info[text[i]];
        units[o] = {u, uint32_t(i - byteBase)};
        o += (u >> 16) & 1;
      }
      window.size = o;
    }
    const bool last = i == text.size();
    const size_t limit = last ? window.size : kWindowBlock;
    Detect(window.units.get(), window.size, limit, [&](size_t start, size_t length) {
      for (size_t j = start; j < start + length; ++j) out[window.byteBase + window.units[j].at] = mask;
      return false;
    });
    if (last) break;
    window.Advance(limit);
  }
  return out;
}

bool BadWordList::IsExistBadWordsUtf8(std::string_view text) const {
  thread_local Window window;
  bool exists = false;
  if (words_.empty()) return false;
  ScanUtf8(
      text, window, [&](size_t, size_t) { return exists = true; }, [](size_t) {});
  return exists;
}

std::string BadWordList::FilterUtf8(std::string_view text, char16_t mask) const {
  if (words_.empty()) return std::string(text);
  thread_local Window window;
  const std::string maskText = Utf16ToUtf8(std::u16string_view(&mask, 1));
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  // Written through an index into a string of ample size, cut to length at the end: a mask
  // takes no more bytes than the character it replaces unless the mask is longer than one byte
  // or the character a stray byte, and then the string grows.
  std::string out(text.size() + 64, '\0');
  size_t used = 0;
  const auto room = [&](size_t extra) {
    if (used + extra > out.size()) out.resize(std::max(out.size() * 2, used + extra));
  };
  size_t copied = 0;  // bytes of text that are in out, masked or not
  // Masks the stripped code units [from, to): each one's character is replaced by one mask per
  // code unit; the skip symbols between them stay as they were.
  const auto maskUnits = [&](size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) {
      const Unit& unit = window.units[j - window.base];
      const size_t offset = window.byteBase + unit.at;
      if (offset >= copied) {
        // Nothing to copy between the characters of a run.
        if (offset != copied) {
          room(offset - copied);
          std::memcpy(out.data() + used, text.data() + copied, offset - copied);
          used += offset - copied;
        }
        // The character is valid UTF-8 here unless it is a stray byte.
        copied = offset + (UnitOf(unit.info) == kStrayByteLead ? 1 : kCharLengths[p[offset]]);
      }
      room(maskText.size());
      for (char c : maskText) out[used++] = c;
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
  room(text.size() - copied);
  std::memcpy(out.data() + used, text.data() + copied, text.size() - copied);
  out.resize(used + text.size() - copied);
  return out;
}

}  // namespace brix
