#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "filter/BadWordList.h"
#include "filter/BadWordsDetection.h"
#include "filter/CodeUnitCase.h"
#include "filter/ReferenceFilter.h"
#include "filter/Utf16Text.h"
#include "filter/WordSet.h"
#include "support/LogLines.h"

using namespace brix;
using Words = std::vector<std::string>;

namespace {

using LogCapture = testsupport::LogLines;

std::vector<std::u16string> ToUtf16(const Words& words) {
  std::vector<std::u16string> out;
  for (const auto& w : words) out.push_back(Utf8ToUtf16(w));
  return out;
}

// A word list of its own, with UTF-8 in and out for readable cases; the UTF-8 forms must answer
// as the UTF-16 forms do.
struct List {
  BadWordList list;
  explicit List(const Words& words) {
    // An empty list skips Init, which would log an error when given no words.
    if (!words.empty()) list.Init(ToUtf16(words));
  }
  std::string Filter(const std::string& text, char16_t mask = u'*') const {
    std::string filtered = Utf16ToUtf8(list.Filter(Utf8ToUtf16(text), mask));
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. Each
    // case run through this wrapper thereby tests both encodings.
    EXPECT_EQ(list.FilterUtf8(text, mask), filtered) << text;
    return filtered;
  }
  bool Exists(const std::string& text) const {
    const bool exists = list.IsExistBadWords(Utf8ToUtf16(text));
    EXPECT_EQ(list.IsExistBadWordsUtf8(text), exists) << text;
    return exists;
  }
};

}  // namespace

TEST(BadWordsDetection, MatchesIgnoringSymbolsAndCaseAndMasksShortestAtEveryStart) {
  struct Case {
    Words words;
    std::string text, filtered;
    bool exists;
  };
  // A match is sought at each start position and the shortest word there is masked. For "ab" and
  // "bc" in "abc", the start at 0 masks units 0 and 1 and the start at 1 masks units 1 and 2,
  // which gives three stars. For "ab" and "abcd" in "abcd", the start at 0 stops at "ab", and no
  // word starts later, so "cd" stays.
  const Case cases[] = {
      {{"abc"}, "a-b c!", "*-* *!", true},
      {{"abc"}, "A.B.C", "*.*.*", true},
      {{"ab", "abcd"}, "abcd", "**cd", true},  // shortest word at a start
      {{"a", "ab"}, "ab", "*b", true},         // a one-character word wins
      {{"ab", "bc"}, "abc", "***", true},      // overlapping matches
      {{"bad"}, "Very BAD Thing, bAd.", "Very *** Thing, ***.", true},
      {{"мат", "ÄÖ"}, "МАТ äö", "*** **", true},  // non-ASCII letters by simple lowercase
      {{" ab\t"}, "xaby", "x**y", true},          // words are trimmed
      {{"ab"}, "aαb", "*α*", true},               // Greek letters are skip symbols
      {{"abc"}, "acb ab", "acb ab", false},
      {{"abc"}, "!!! ", "!!! ", false},
      {{"abc"}, "", "", false},
      {{"😀"}, "a😀b", "a**b", true},  // masking counts UTF-16 code units
      {{"坏蛋"}, "你是坏，蛋！坏 蛋", "你是*，*！* *", true},
      {{"坏蛋"}, "坏\u3000蛋", "坏\u3000蛋", false},  // the ideographic space is not skipped
      // A word of one stray byte is that byte, not the second half of an astral character
      // (💩 is F0 9F 92 A9); a masked stray byte counts two code units.
      {{"\xA9"}, "💩", "💩", false},
      {{"\xA9"}, "a\xA9💩", "a**💩", true},
      {{"\xF0\x9F"}, "💩\xF0\x9F", "💩****", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    List list(c.words);
    EXPECT_EQ(list.Filter(c.text), c.filtered);
    EXPECT_EQ(list.Exists(c.text), c.exists);
  }
}

// A one-character word is every code unit whose lowercase form it is; lists side by side keep
// their own, whether or not they have such words.
TEST(BadWordsDetection, OneCharacterWordsMatchEveryUnitLoweringToThem) {
  struct Case {
    Words words;
    std::string text, filtered;
  };
  const Case cases[] = {
      {{"k"}, "kK\u212Ax", "***x"},            // Kelvin sign lowers to k
      {{"\u212A"}, "kK\u212Ax", "***x"},       // the word is lowered too
      {{"i"}, "iI\u0130\u0131", "***\u0131"},  // dotted capital I lowers to i, dotless i stays
      {{"\u00DF"}, "\u1E9E\u00DFs", "**s"},    // capital sharp s
      {{"\u03C3"}, "\u03A3\u03C3\u03C2", "\u03A3\u03C3\u03C2"},  // skip symbols are never words
      {{"kx"}, "kK\u212Ax", "kK**"},                             // no one-character word here
      {{"中"}, "中文", "*文"},
  };
  std::vector<std::unique_ptr<List>> lists;
  for (const Case& c : cases) lists.push_back(std::make_unique<List>(c.words));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(lists[i]->Filter(cases[i].text), cases[i].filtered);
    EXPECT_EQ(lists[i]->Exists(cases[i].text), cases[i].filtered != cases[i].text);
  }
}

TEST(BadWordsDetection, WordsOfOnlySymbolsOrWhiteSpaceAreIgnored) {
  // The ideographic space is trimmed from words as white space although it is not skipped inside a
  // text. Had an emptied word been kept, it would match at any position.
  List list({"-- !", " \u3000 ", "。，", "ab"});
  EXPECT_EQ(list.list.wordCount(), 1u);
  EXPECT_EQ(list.Filter("--!ab"), "--!**");
}

TEST(BadWordsDetection, WordLongerThan255IsFoundWithoutLengthBound) {
  std::string word;
  for (int i = 0; i < 300; ++i) word.push_back(char('a' + i % 26));
  List longOnly({word});
  EXPECT_EQ(longOnly.Filter("zz" + word + "zz"), "zz" + std::string(300, '*') + "zz");
  EXPECT_TRUE(longOnly.Exists("zz" + word));
  // The first 299 letters are not enough: the last letter has to match too.
  EXPECT_FALSE(longOnly.Exists("zz" + word.substr(0, 299)));
}

TEST(BadWordsDetection, MaskCharacterIsUsedDefaultStar) {
  List list({"ab"});
  EXPECT_EQ(list.Filter("xab"), "x**");
  EXPECT_EQ(list.Filter("xab", u'#'), "x##");
  // The mask is put in once per UTF-16 unit, so in UTF-8 the result grows here: two one-byte
  // letters become two three-byte characters.
  EXPECT_EQ(list.Filter("xab", u'〇'), "x〇〇");
}

TEST(BadWordsDetection, InitTwiceAddsToTheTablesAndLogs) {
  BadWordList list;
  LogCapture log;
  list.Init(ToUtf16({"ab", "ab", "  "}));
  list.Init(ToUtf16({"cd"}));
  EXPECT_EQ(list.wordCount(), 2u);
  EXPECT_EQ(Utf16ToUtf8(list.Filter(u"ab-cd")), "**-**");
  // The logged number is the length of the list passed to that call, with duplicates and blanks
  // included, hence 3 and then 1. wordCount counts the distinct words kept across both calls,
  // hence 2.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Log: 屏蔽词数量: 3", "Log: 屏蔽词数量: 1"}));
}

TEST(BadWordsDetection, NothingLoadedLeavesTextUnchanged) {
  LogCapture log;
  BadWordList list;
  // An empty list is reported as a failed load and leaves the filter usable: it finds nothing and
  // returns texts as they came.
  list.Init({});
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Error: 屏蔽字加载失败"}));
  EXPECT_EQ(list.Filter(u"a-b c!"), u"a-b c!");
  EXPECT_FALSE(list.IsExistBadWords(u"a-b c!"));
  // The skip symbols are not known either until a list is loaded.
  EXPECT_EQ(list.RemoveSymbolsToSkip(u"a-b"), u"a-b");
}

TEST(BadWordsDetection, SkipSymbolsAreExactlyTheListed290) {
  const std::u16string_view skip = BadWordList::toSkipList();
  EXPECT_EQ(skip.size(), 290u);
  // A set of the same size shows that no symbol is listed twice.
  EXPECT_EQ(std::set<char16_t>(skip.begin(), skip.end()).size(), 290u);

  List list({"ab"});
  for (char16_t c : skip) {
    const std::string sym = Utf16ToUtf8(std::u16string(1, c));
    EXPECT_EQ(list.Filter("a" + sym + "b"), "*" + sym + "*") << "U+" << std::hex << int(c);
  }
  // Neighbours of the listed ranges that are not skipped.
  for (char16_t c :
       {u'0', u'Z', u'\u00A0', u'\u03C2', u'\u250F', u'\u3000', u'\u3004', u'\uFF04', u'\uFF10'}) {
    const std::u16string text = u"a" + std::u16string(1, c) + u"b";
    // A character that is not skipped stays between a and b, so "ab" is not found and the text
    // comes back unchanged.
    EXPECT_EQ(list.list.Filter(text), text) << "U+" << std::hex << int(c);
  }
}

TEST(BadWordsDetection, RemovedSymbolsAreListedInDescendingIndexOrder) {
  List list({"x"});
  std::vector<BadWordList::RemovedSymbol> removed;
  EXPECT_EQ(list.list.RemoveSymbolsToSkip(u"-a b!", removed), u"ab");
  // Indices refer to the original text. Read from the back of the list, the symbols can be put
  // back one by one: "-" at 0 gives "-ab", the space at 2 gives "-a b", and "!" at 4 gives "-a
  // b!".
  EXPECT_EQ(removed, (std::vector<BadWordList::RemovedSymbol>{{4, u'!'}, {2, u' '}, {0, u'-'}}));
}

TEST(BadWordsDetection, LowerCaseIsTheSimpleMappingPerCodeUnit) {
  // One unit maps to one unit, so positions in the lowered text still fit the original. U+0130
  // becomes a plain i, where the full Unicode mapping would give two characters, and half of a
  // surrogate pair stays as it is.
  const std::pair<char16_t, char16_t> cases[] = {
      {u'A', u'a'},   {u'z', u'z'},     {u'Ä', u'ä'},     {u'Σ', u'σ'},     {u'Ж', u'ж'},   {0x0130, u'i'},
      {0x212A, u'k'}, {0x1E9E, 0x00DF}, {0xFF21, 0xFF41}, {0xD83D, 0xD83D}, {u'中', u'中'},
  };
  for (auto [c, lower] : cases) EXPECT_EQ(int(ToLowerCodeUnit(c)), int(lower)) << std::hex << int(c);
}

TEST(BadWordsDetection, ProcessWideTablesTakeUtf8AndKeepEveryOtherByte) {
  // These tables are static, so the word stays listed for whatever runs later in the same process.
  BadWordsDetection::Init({"façadewörd"});
  // The literal is split because a hex escape takes in all hex digits that follow, and the F and A
  // of the word are hex digits.
  const std::string text =
      "\xff"
      "FAÇADE-WÖRD\xc3 ok";
  EXPECT_TRUE(BadWordsDetection::IsExistBadWords(text));
  EXPECT_EQ(BadWordsDetection::Filter(text),
            "\xff"
            "******-****\xc3 ok");
  EXPECT_EQ(BadWordsDetection::Filter("façadewörd", u'#'), "##########");
  LogCapture log;
  // A lone low surrogate has no UTF-8 form, so the mask falls back to the star and one warning is
  // logged. The word has 10 UTF-16 units in 12 bytes, hence 10 stars.
  EXPECT_EQ(BadWordsDetection::Filter("façadewörd", char16_t(0xDC41)), "**********");
  ASSERT_EQ(log.Texts().size(), 1u);
  // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
  // wording open.
  EXPECT_EQ(log.Texts()[0].rfind("Warning: ", 0), 0u);
}

TEST(Utf16Text, RoundTripsAnyBytesAndCountsCodeUnits) {
  // The invalid samples are bytes that never occur in UTF-8, an encoded surrogate, a cut-off
  // sequence, an overlong form and a value above U+10FFFF. They have to survive the trip byte for
  // byte.
  const std::string cases[] = {
      "", "abc", "ä中😀", "\xff\xfe", "\xed\xa0\x80", "\xe4\xb8", "\xc0\xaf", "a\xf4\x90\x80\x80z"};
  for (const std::string& s : cases) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16("ä中😀"), u"ä中😀");
  // A stray byte becomes two units, the second being 0xDC00 plus the byte. For A9 that is 0xDCA9,
  // the same unit that ends 💩, so a match has to consider the lead unit as well.
  EXPECT_EQ(Utf8ToUtf16("\xff"), (std::u16string{kStrayByteLead, char16_t(0xDCFF)}));
  EXPECT_EQ(Utf8ToUtf16("💩"), u"\xD83D\xDCA9");
  // An unpaired surrogate that is not part of a stray byte pair cannot be written as UTF-8 and
  // comes out as U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(WordSet, KeepsEveryWordThroughGrowthAndRefusesOthers) {
  WordSet set;
  auto word = [](int i) { return u"w" + Utf8ToUtf16(std::to_string(i)); };
  for (int i = 0; i < 5000; ++i) set.Insert(word(i));
  // Inserting 2500 of the words again must not change the size.
  for (int i = 0; i < 5000; i += 2) set.Insert(word(i));  // already there
  EXPECT_EQ(set.size(), 5000u);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(set.Contains(word(i))) << i;
  for (int i = 5000; i < 10000; ++i) ASSERT_FALSE(set.Contains(word(i))) << i;
  // The shared first letter was never inserted by itself, so a stored word's prefix does not count
  // as a member.
  EXPECT_FALSE(set.Contains(u"w"));
  EXPECT_FALSE(WordSet().Contains(u"w1"));
}

namespace {

// Texts and words from a few pieces that overlap often: letters in both cases, letters whose
// lowercase form is shorter in UTF-8, ideographs, astral characters, stray bytes (one of them
// the last byte of an astral character, some in sequences that look like characters), skip
// symbols and white space.
const char* const kPieces[] = {"a",
                               "b",
                               "c",
                               "A",
                               "B",
                               "\xC3\xA4",
                               "\xC3\x84",
                               "\xE4\xB8\xAD",
                               "文",
                               "😀",
                               "💩",
                               "\xA9",
                               "\xFF",
                               "\xE4\xB8",
                               "İ",
                               "\xE2\x84\xAA",
                               "-",
                               " ",
                               "\xEF\xBC\x8C",
                               "α",
                               "\t",
                               "\xE3\x80\x80",
                               "\xED\xA0\x80",   // a surrogate written as UTF-8: three stray bytes
                               "\xE0\x9F\xBF"};  // too long a form of U+07FF: three stray bytes

std::string Piece(std::mt19937& rng) { return kPieces[rng() % std::size(kPieces)]; }

// Joins the given number of parts, on average one in eight a whole listed word; words must not be
// empty because its size is the divisor. Without whole words the very long ones would practically
// never occur. Neighbouring parts can merge: the cut-off E4 B8 followed by A9 forms one valid
// character.
std::string Text(std::mt19937& rng, const Words& words, size_t pieces) {
  std::string text;
  for (size_t i = 0; i < pieces; ++i) {
    if (rng() % 8 == 0)
      text += words[rng() % words.size()];
    else
      text += Piece(rng);
  }
  return text;
}

}  // namespace

// Generated word lists and texts, short ones and ones longer than the matcher's window, with a
// word longer than 255 and one longer than that window.
TEST(BadWordsDetection, GivesTheDocumentedStepsAnswersOnGeneratedTexts) {
  std::mt19937 rng(1729);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    Words first, second;
    for (int i = 0; i < 40; ++i) {
      std::string w;
      for (size_t n = 1 + rng() % (round % 2 ? 6 : 3); n > 0; --n) w += Piece(rng);
      (i % 3 ? first : second).push_back(w);
    }
    // Many words that share their first two characters, so that one pair has a long run of them,
    // and many that share their first four, so that those four have one too.
    for (int i = 0; i < (round < 3 ? 0 : 30); ++i) {
      std::string w = i % 2 ? "a\xC3\xA4"
                            : "a\xC3\xA4"
                              "bA";
      for (size_t n = rng() % 4; n > 0; --n) w += Piece(rng);
      first.push_back(w);
    }
    std::string longWord, longerWord;
    for (int i = 0; i < 300; ++i) longWord += char('a' + rng() % 3);
    // Distinct ideographs: only its own start can begin it.
    for (char16_t c = 0x8000; c < 0x8000 + 9000; ++c) longerWord += Utf16ToUtf8(std::u16string(1, c));
    first.push_back(longWord);
    second.push_back(longerWord);

    BadWordList list;
    brixtest::ReferenceFilter reference;
    for (const Words* words : {&first, &second}) {
      list.Init(ToUtf16(*words));
      reference.Init(ToUtf16(*words));
    }
    Words all = first;
    all.insert(all.end(), second.begin(), second.end());
    for (int t = 0; t < 60; ++t) {
      const std::string text = Text(rng, all, t < 56 ? rng() % 60 : 4000 + rng() % 4000);
      SCOPED_TRACE(text.size() < 200 ? text : "long text");
      const std::u16string units = Utf8ToUtf16(text);
      const std::u16string expected = reference.Filter(units, u'#');
      ASSERT_EQ(list.Filter(units, u'#'), expected);
      ASSERT_EQ(list.FilterUtf8(text, u'#'), Utf16ToUtf8(expected));
      ASSERT_EQ(list.IsExistBadWords(units), reference.IsExistBadWords(units));
      ASSERT_EQ(list.IsExistBadWordsUtf8(text), reference.IsExistBadWords(units));
    }
  }
}

// A list as long as the longest in use: large summaries and runs, Latin words by the thousand
// sharing their first two letters, so that the summaries let many starts pass by chance.
TEST(BadWordsDetection, GivesTheDocumentedStepsAnswersWithALongList) {
  std::mt19937 rng(4099);
  const auto letters = [&rng](size_t n) {
    std::string w;
    for (size_t k = 0; k < n; ++k) w.push_back(char((rng() % 5 == 0 ? 'A' : 'a') + rng() % 26));
    return w;
  };
  // Few words of two or three letters, so that most starts have none.
  Words words;
  for (int i = 0; i < 60000; ++i)
    words.push_back(letters(i % 50 == 0 ? 2 + rng() % 2 : 4 + rng() % 5) + (i % 7 == 0 ? Piece(rng) : ""));
  BadWordList list;
  brixtest::ReferenceFilter reference;
  list.Init(ToUtf16(words));
  reference.Init(ToUtf16(words));
  for (int t = 0; t < 20; ++t) {
    std::string text;
    while (text.size() < 3000) text += rng() % 3 ? letters(1 + rng() % 9) : Piece(rng);
    const std::u16string units = Utf8ToUtf16(text);
    const std::u16string expected = reference.Filter(units, u'#');
    ASSERT_EQ(list.Filter(units, u'#'), expected) << text;
    ASSERT_EQ(list.FilterUtf8(text, u'#'), Utf16ToUtf8(expected)) << text;
    ASSERT_EQ(list.IsExistBadWords(units), reference.IsExistBadWords(units));
  }
}
