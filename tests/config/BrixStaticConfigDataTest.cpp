/*
 * Checks how the static configuration goes from JSON to objects and back: texts by key and
 * language id, the font map, the fallback language and the resource address. Inline JSON passes
 * through JsonTraits, and some tests also compare the warnings that a LogLines recorder collected
 * meanwhile. A bad language key costs only its own entry and a warning, while a value of the wrong
 * shape makes the whole read throw JsonError. The last test reads the configuration from the
 * source tree and compares the format items in its texts with a table of expected arguments.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "ConfigBundles.h"
#include "ConfigTestSupport.h"
#include "config/BrixStaticConfigData.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LogLevel;

std::string TextOf(const LanguageEntry& e, LanguageId id) {
  const std::string* t = e.Find(id);
  return t ? *t : "<none>";
}

TEST(BrixStaticConfigData, LanguageMapMemberNames) {
  struct Case {
    const char* json;
    std::vector<std::pair<LanguageId, std::string>> entries;  // in map order
    std::vector<std::string> warnings;
  };
  // A member name is read as a 32-bit integer that may carry a sign and outer white space, so "
  // 10" and "+10" both mean id 10. 4294967306 is 2^32 + 10 and must be refused as a key, not
  // wrapped round to 10. A number that parses but names no defined id, such as 99, gets the other
  // warning.
  const Case cases[] = {
      {R"({"10": "a"})", {{LanguageId::English, "a"}}, {}},
      {R"({" 10": "a"})", {{LanguageId::English, "a"}}, {}},
      {R"({"+10": "a"})", {{LanguageId::English, "a"}}, {}},
      {R"({"10\t ": "a"})", {{LanguageId::English, "a"}}, {}},
      // A later member with the same id replaces the text and keeps the first one's place.
      {R"({"10": "a", "40": "b", " +10": "c"})",
       {{LanguageId::English, "c"}, {LanguageId::ChineseSimplified, "b"}},
       {}},
      {R"({"English": "a", "6": "b"})", {{LanguageId::Chinese, "b"}}, {"Invalid language key: English"}},
      {R"({"99": "a"})", {}, {"Unsupported language ID: 99"}},
      {R"({"-1": "a"})", {}, {"Unsupported language ID: -1"}},
      {R"({"43": "a", "0": "b"})", {{LanguageId::Unknown, "a"}, {LanguageId::Afrikaans, "b"}}, {}},
      {R"({"1 0": "a", "": "b", "4294967306": "c"})",
       {},
       {"Invalid language key: 1 0", "Invalid language key: ", "Invalid language key: 4294967306"}},
      // Values that are not strings keep their text form.
      {R"({"10": 12, "11": true, "12": 1.5, "13": null})",
       {{LanguageId::English, "12"},
        {LanguageId::Estonian, "True"},
        {LanguageId::Faroese, "1.5"},
        {LanguageId::Finnish, ""}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The recorder has to exist before Read, which logs the warnings, and a new one per case keeps
    // them apart.
    LogLines log;
    LanguageEntry e = JsonTraits<LanguageEntry>::Read(c.json);
    // Copied into a vector so that the comparison also covers the order of the entries, which
    // lookups by id would not show.
    std::vector<std::pair<LanguageId, std::string>> got(e.begin(), e.end());
    EXPECT_EQ(got, c.entries);
    EXPECT_EQ(log.At(LogLevel::Warning), c.warnings);
  }
}

TEST(BrixStaticConfigData, FontMapsWarnWithTheirOwnWords) {
  LogLines log;
  auto c = JsonTraits<BrixStaticConfigData>::Read(
      R"({"languageFonts": {"10": "Fonts/Latin", "x": "Fonts/X", "50": "Fonts/Y", "40": "Fonts/Han"}})");
  // The two bad keys are skipped and reading goes on, so the entry for 40 that follows them still
  // arrives.
  EXPECT_EQ(c.LanguageFonts.size(), 2u);
  EXPECT_EQ(*c.LanguageFonts.Find(LanguageId::English), "Fonts/Latin");
  EXPECT_EQ(*c.LanguageFonts.Find(LanguageId::ChineseSimplified), "Fonts/Han");
  EXPECT_EQ(log.At(LogLevel::Warning), (std::vector<std::string>{"Invalid language key in fonts: x",
                                                                 "Unsupported language ID in fonts: 50"}));
}

TEST(BrixStaticConfigData, MissingMembersKeepDefaults) {
  auto c =
      JsonTraits<BrixStaticConfigData>::Read(R"({"ResRemoteUrl": "http://cdn.example/game", "other": [1]})");
  EXPECT_EQ(c.ResRemoteUrl, "http://cdn.example/game");
  EXPECT_TRUE(c.Languages.empty());
  EXPECT_TRUE(c.LanguageFonts.empty());
  EXPECT_EQ(c.FallbackLanguage, LanguageId::English);
}

TEST(BrixStaticConfigData, MemberNamesExactFirstThenIgnoringCase) {
  struct Case {
    const char* json;
    std::string url;
    LanguageId fallback;
  };
  // The fallback language may be a number, a name in any case or a number inside a string: 22 and
  // "Japanese" give the same id, and "41" gives ChineseTraditional. When two spellings of the
  // address are present, the exact one supplies the value, hence "b" in the second case.
  const Case cases[] = {
      {R"({"resremoteurl": "a"})", "a", LanguageId::English},
      {R"({"RESREMOTEURL": "a", "ResRemoteUrl": "b"})", "b", LanguageId::English},
      {R"({"FALLBACKLANGUAGE": 22})", "", LanguageId::Japanese},
      {R"({"fallbackLanguage": "Japanese"})", "", LanguageId::Japanese},
      {R"({"fallbackLanguage": "chinesesimplified"})", "", LanguageId::ChineseSimplified},
      {R"({"fallbackLanguage": "41"})", "", LanguageId::ChineseTraditional},
      // Any integer is taken as an id, as the language setter takes any integer.
      {R"({"fallbackLanguage": 99})", "", static_cast<LanguageId>(99)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto r = JsonTraits<BrixStaticConfigData>::Read(c.json);
    EXPECT_EQ(r.ResRemoteUrl, c.url);
    EXPECT_EQ(r.FallbackLanguage, c.fallback);
  }
  // The two maps follow the same rule for names, although they are written as "languages" and
  // "languageFonts".
  auto r = JsonTraits<BrixStaticConfigData>::Read(
      R"({"Languages": {"k": {"10": "x"}}, "LANGUAGEFONTS": {"10": "f"}})");
  EXPECT_EQ(TextOf(*r.Languages.Find("k"), LanguageId::English), "x");
  EXPECT_EQ(*r.LanguageFonts.Find(LanguageId::English), "f");
}

TEST(BrixStaticConfigData, ValuesThatBreakTheFileFailTheWholeRead) {
  // In the first text the good entry "k" is lost together with the bad "j". A null is fatal here
  // in place of a whole entry or map, though as a single text it reads as an empty string.
  // 4294967296 is 2^32 and fits no 32-bit id, unlike the undefined but accepted 99.
  const char* bad[] = {
      R"({"languages": {"k": {"10": "x"}, "j": "text"}})",
      R"({"languages": {"k": null}})",
      R"({"languages": [1]})",
      R"({"languageFonts": null})",
      R"({"languageFonts": ["a"]})",
      R"({"fallbackLanguage": "Klingon"})",
      R"({"fallbackLanguage": 1.5})",
      R"({"fallbackLanguage": 4294967296})",
      R"({"ResRemoteUrl": {}})",
      R"({"ResRemoteUrl": "x",)",
      R"([])",
      R"(null)",
      "",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(JsonTraits<BrixStaticConfigData>::Read(text), JsonError);
  }
}

TEST(BrixStaticConfigData, WritesIdsAsDecimalNamesAndTextsAsStrings) {
  BrixStaticConfigData c;
  c.ResRemoteUrl = "http://h";
  LanguageEntry e;
  e.Set(LanguageId::English, "Entering game");
  c.Languages.Set("state_entering_game", e);
  // Set with 40 before 10, and the expected text keeps that order: the writer does not sort by id.
  c.LanguageFonts.Set(LanguageId::ChineseSimplified, "Fonts/Han");
  c.LanguageFonts.Set(LanguageId::English, "Fonts/Latin");
  c.FallbackLanguage = LanguageId::Japanese;
  const std::string text = JsonTraits<BrixStaticConfigData>::Write(c);
  EXPECT_EQ(text, R"({"ResRemoteUrl":"http://h","languages":{"state_entering_game":{"10":"Entering game"}},)"
                  R"("languageFonts":{"40":"Fonts/Han","10":"Fonts/Latin"},"fallbackLanguage":22})");
  EXPECT_EQ(JsonTraits<BrixStaticConfigData>::Read(text), c);
}

TEST(BrixStaticConfigData, LanguageLabelNamesDefinedIdsOnly) {
  EXPECT_EQ(LanguageLabel(LanguageId::ChineseSimplified), "ChineseSimplified");
  EXPECT_EQ(LanguageLabel(LanguageId::Unknown), "Unknown");
  // An undefined id is labelled with its number, while Unknown is itself a defined id and keeps
  // its name.
  EXPECT_EQ(LanguageLabel(static_cast<LanguageId>(99)), "99");
}

}  // namespace
}  // namespace brix

namespace brix {
namespace {

// The indices of the format items "{n...}" in a text.
std::set<int> FormatItems(const std::string& text) {
  // As a set, an item used twice counts once, and a translation may place its items in another
  // order.
  std::set<int> out;
  // The digits must be followed by a comma, a colon or the closing brace, so "{0}", "{1:F2}" and
  // "{2,5}" give 0, 1 and 2, while "{name}" gives nothing.
  static const std::regex item(R"(\{(\d+)[,:}])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it)
    out.insert(std::stoi((*it)[1]));
  return out;
}

TEST(ShippedStaticConfig, HoldsTheShellsKeysInEnglishAndSimplifiedChineseWithTheirArguments) {
  // An empty set means that the text must hold no format items at all. Further keys in the file
  // are not looked at.
  const std::map<std::string, std::set<int>> keys = {
      {"state_fetching_version", {}},
      {"state_uncompress_res", {}},
      {"state_uncompress_progress", {0, 1}},
      {"state_checking_update", {}},
      {"state_updating_progress", {0, 1, 2, 3}},
      {"state_update_finished", {}},
      {"state_checking_res_progress", {0, 1}},
      {"state_entering_game", {}},
      {"update_failed_network_error", {}},
      {"update_failed_download_error", {}},
      {"update_failed_signature_error", {}},
      {"update_failed_asset_error", {}},
      {"update_failed_disk_space", {}},
      {"update_failed_content_expired", {}},
      {"msg_ask_for_update", {0}},
      {"btn_text_retry", {}},
      {"btn_text_exit", {}},
      {"btn_update", {}},
      {"check_login_state", {}},
      {"language_title", {}},
      {"btn_confirm", {}},
      {"btn_cancel", {}},
  };
  LogLines log;
  auto c =
      JsonTraits<BrixStaticConfigData>::Read(configtest::SourceFile("content/shared/BrixStaticConfig.json"));
  // A skipped language key would leave a warning, so an empty log shows that none was dropped.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(c.FallbackLanguage, LanguageId::English);
  for (const auto& [key, items] : keys) {
    SCOPED_TRACE(key);
    const LanguageEntry* e = c.Languages.Find(key);
    // Ends the whole test at a missing key, because the pointer is dereferenced below.
    ASSERT_NE(e, nullptr);
    for (LanguageId id : {LanguageId::English, LanguageId::ChineseSimplified}) {
      ASSERT_NE(e->Find(id), nullptr);
      EXPECT_EQ(FormatItems(*e->Find(id)), items) << *e->Find(id);
    }
  }
}

}  // namespace
}  // namespace brix
