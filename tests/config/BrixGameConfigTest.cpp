/*
 * Checks how BrixGameConfig finds its configuration and answers from it. A test puts JSON into the
 * saved copy, the built-in resource or both, and the first Inst() reads them; the saved copy wins
 * if it can be used. Texts and fonts are then looked up by language with a fallback, and
 * OnBeforeStartGame writes the bundles' copy over the saved one for the next start. The instance
 * keeps what it has read, so files must be written before Inst(), and tests that need another
 * configuration call EndInstance() in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "ConfigBundles.h"
#include "ConfigTestSupport.h"
#include "config/BrixGameConfig.h"
#include "engine/Files.h"
#include "engine/assets/Resources.h"
#include "resources/BrixResMgr.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LogLevel;

// Relative to the package's Resources folder, where WriteResource puts the built-in copy.
constexpr const char* kBuiltInFile = "BrixConfigs/BrixStaticConfig.json";

// The address goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string UrlConfig(const std::string& url) { return R"({"ResRemoteUrl": ")" + url + R"("})"; }

// The inner keys are language numbers: 10 is English, 22 Japanese and 40 simplified Chinese. The
// entries are uneven on purpose: btn_ok has only the fallback language, btn_cancel lacks it, and
// btn_empty has no text at all.
const char* kTexts = R"({
  "languages": {
    "btn_retry": {"10": "Retry", "40": "重试", "22": "再試行"},
    "btn_ok": {"10": "OK"},
    "btn_cancel": {"40": "取消"},
    "btn_empty": {}
  },
  "languageFonts": {"10": "Fonts/Latin", "40": "Fonts/Han"},
  "fallbackLanguage": 10
})";

struct GameConfig : ::testing::Test {
  configtest::ConfigApp app;

  // Writes the given copies before it asks for the instance, since that is when they are read. An
  // empty optional writes nothing and does not remove a copy that is already there.
  BrixGameConfig* Load(std::optional<std::string> saved, std::optional<std::string> builtIn) {
    if (saved) engine::WriteFileAtomic(BrixGameConfig::SavedCopyPath(), *saved);
    if (builtIn) app.WriteResource(kBuiltInFile, *builtIn);
    return BrixGameConfig::Inst();
  }
  // Ends the instance, as the end of a run does; the next Inst() reads the copies again.
  void EndInstance() {
    // The resources are cleared along with the instance because the next case may write a
    // different built-in file under the same name.
    app.Destroy(BrixGameConfig::GetInstance()->sceneObject());
    app.Step();
    engine::Resources::Clear();
  }
};

TEST_F(GameConfig, ReadsTheSavedCopyElseTheBuiltInOne) {
  // Without a url the case expects configData() to be null. An empty string for saved means an
  // empty file, which is reported differently from a file that is not there.
  struct Case {
    const char* name;
    std::optional<std::string> saved, builtIn;
    std::optional<std::string> url;                       // none: no configuration
    std::vector<std::pair<LogLevel, std::string>> lines;  // each must be logged (an error by its prefix)
  };
  const Case cases[] = {
      {"saved copy wins",
       UrlConfig("saved"),
       UrlConfig("built-in"),
       "saved",
       {{LogLevel::Info, "BrixStaticConfig.json 已加载1"}}},
      {"broken saved copy",
       R"({"ResRemoteUrl": )",
       UrlConfig("built-in"),
       "built-in",
       {{LogLevel::Error, "BrixStaticConfig.json 解析失败: "},
        {LogLevel::Info, "BrixStaticConfig.json 已加载2"}}},
      {"saved copy of the wrong shape",
       R"({"languages": {"k": "text"}})",
       UrlConfig("built-in"),
       "built-in",
       {{LogLevel::Error, "BrixStaticConfig.json 解析失败: "},
        {LogLevel::Info, "BrixStaticConfig.json 已加载2"}}},
      {"empty saved copy",
       "",
       UrlConfig("built-in"),
       "built-in",
       {{LogLevel::Error, "BrixStaticConfig.json 内容为空，无法加载！"},
        {LogLevel::Info, "BrixStaticConfig.json 已加载2"}}},
      {"no saved copy",
       std::nullopt,
       UrlConfig("built-in"),
       "built-in",
       {{LogLevel::Info, "BrixStaticConfig.json 已加载2"}}},
      {"no copy at all",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{LogLevel::Error, "无法加载 BrixStaticConfig.json，bundleName: BrixConfigs/BrixStaticConfig"}}},
      {"both broken", "[", "null", std::nullopt, {{LogLevel::Error, "BrixStaticConfig.json 解析失败: "}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Load removes nothing, so both copies of the previous case are deleted here; otherwise "no
    // saved copy" would still find one.
    std::filesystem::remove_all(app.dataPath() + "/BrixConfigs");
    std::filesystem::remove_all(app.packagePath() + "/Resources/BrixConfigs");
    // Created before Load, because the lines to be checked are written while the instance reads
    // its files.
    LogLines log;
    BrixGameConfig* g = Load(c.saved, c.builtIn);
    if (c.url) {
      ASSERT_NE(g->configData(), nullptr);
      EXPECT_EQ(g->configData()->ResRemoteUrl, *c.url);
    } else {
      EXPECT_EQ(g->configData(), nullptr);
    }
    // Errors are compared by prefix, since a parse failure adds the parser's own details after the
    // fixed text.
    for (const auto& [level, text] : c.lines)
      EXPECT_TRUE(level == LogLevel::Error ? log.HasPrefix(level, text) : log.Has(level, text)) << text;
    // A saved copy that was rejected must not also be reported as loaded. In the last case the
    // built-in "null" is valid JSON but still gives no configuration.
    if (c.saved && !c.saved->empty() && c.url != "saved") {
      EXPECT_FALSE(log.Has(LogLevel::Info, "BrixStaticConfig.json 已加载1"));
    }
    EndInstance();
  }
}

TEST_F(GameConfig, WithoutAConfigurationEverythingHasItsVisibleDefault) {
  BrixGameConfig* g = Load(std::nullopt, std::nullopt);
  // Starts after Load, so the errors about the missing files stay out of it. The exact list below
  // shows that just the fallback language and the address warn, while the text and font lookups
  // give their defaults without a warning.
  LogLines log;
  EXPECT_EQ(g->GetGameLanguageText("btn_ok", LanguageId::English), "_EPY_btn_ok");
  EXPECT_EQ(g->GetGameLanguageFontAddress(LanguageId::English), "");
  EXPECT_EQ(g->GetFallbackLanguage(), LanguageId::English);
  EXPECT_EQ(g->ResRemoveUrl(), "");
  EXPECT_EQ(
      log.At(LogLevel::Warning),
      (std::vector<std::string>{"BrixGameConfig is not initialized, returning default fallback language.",
                                "ResRemoteUrl is not set or config is null."}));
}

// The lookup tries the wanted language, then the fallback. Korean has no btn_retry, so it gets the
// English "Retry". btn_cancel has neither Japanese nor English and shows "_NIL_" plus the key,
// although a Chinese text exists. "_EPY_" marks a key that is not in the table at all.
TEST_F(GameConfig, TextsFallBackToTheFallbackLanguageThenShowTheKey) {
  BrixGameConfig* g = Load(std::nullopt, kTexts);
  struct Case {
    const char* key;
    LanguageId language;
    const char* text;
  };
  const Case cases[] = {
      {"btn_retry", LanguageId::Japanese, "再試行"},
      {"btn_retry", LanguageId::Korean, "Retry"},
      {"btn_ok", LanguageId::ChineseSimplified, "OK"},
      {"btn_cancel", LanguageId::Japanese, "_NIL_btn_cancel"},
      {"btn_empty", LanguageId::English, "_NIL_btn_empty"},
      {"btn_missing", LanguageId::English, "_EPY_btn_missing"},
      {"{0}", LanguageId::English, "_EPY_{0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(g->GetGameLanguageText(c.key, c.language), c.text);
  }
}

TEST_F(GameConfig, CurrentLanguageTextAndFontFollowTheScriptBridge) {
  // Set before the instance is created, so that the current language is Chinese, number 40, in
  // both lookups below.
  engine::device().systemLanguage = LanguageId::ChineseSimplified;
  BrixGameConfig* g = Load(std::nullopt, kTexts);
  EXPECT_EQ(g->GetGameCurrentLanguageText("btn_retry"), "重试");
  EXPECT_EQ(g->GetGameCurrentLanguageFontAddress(), "Fonts/Han");
}

// The third case has a font for language 40 only and Japanese as fallback. Korean finds neither
// and gets an empty address, not the one font that exists. It also shows that the fallback may be
// given by name instead of by number.
TEST_F(GameConfig, FontsFallBackToTheFallbackLanguageThenEmpty) {
  struct Case {
    const char* json;
    LanguageId language;
    const char* font;
  };
  const Case cases[] = {
      {R"({"languageFonts": {"10": "Fonts/Latin", "40": "Fonts/Han"}})", LanguageId::ChineseSimplified,
       "Fonts/Han"},
      {R"({"languageFonts": {"10": "Fonts/Latin", "40": "Fonts/Han"}})", LanguageId::Japanese, "Fonts/Latin"},
      {R"({"languageFonts": {"40": "Fonts/Han"}, "fallbackLanguage": "Japanese"})", LanguageId::Korean, ""},
      {R"({})", LanguageId::English, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    engine::WriteFileAtomic(BrixGameConfig::SavedCopyPath(), c.json);
    EXPECT_EQ(BrixGameConfig::Inst()->GetGameLanguageFontAddress(c.language), c.font);
    EndInstance();
  }
}

TEST_F(GameConfig, SavingTheBundlesCopyTakesEffectAtTheNextStart) {
  BrixGameConfig* g = Load(std::nullopt, kTexts);
  // Bundles, built-in copy and saved copy are three separate sources. This one says "Okay" where
  // the built-in copy says "OK", so the returned text shows which of them was read.
  configtest::WriteBundleSet(app.dataPath() + "/Bundles",
                             {{"configs",
                               {{"BrixConfigs/BrixStaticConfig", engine::AssetKind::TextAsset,
                                 R"({"languages": {"btn_ok": {"10": "Okay"}}})"}}}});
  BrixResMgr::Inst()->Init(false);
  LogLines log;
  g->OnBeforeStartGame();
  EXPECT_TRUE(log.Has(LogLevel::Info, "BrixStaticConfig.json 已保存到 " + BrixGameConfig::SavedCopyPath()));
  EXPECT_EQ(engine::ReadFileText(BrixGameConfig::SavedCopyPath()),
            R"({"languages": {"btn_ok": {"10": "Okay"}}})");
  // Saving does not change the running instance, which still answers from the built-in copy. Only
  // the instance made after EndInstance() reads the saved file and says "Okay".
  EXPECT_EQ(g->GetGameLanguageText("btn_ok", LanguageId::English), "OK");
  EndInstance();
  EXPECT_EQ(BrixGameConfig::Inst()->GetGameLanguageText("btn_ok", LanguageId::English), "Okay");
}

TEST_F(GameConfig, NothingIsSavedWhenTheBundlesCopyIsEmptyOrMissing) {
  // A known earlier copy is put in place, so the test can tell that a failed save leaves the old
  // file whole instead of emptying it.
  engine::WriteFileAtomic(BrixGameConfig::SavedCopyPath(), UrlConfig("earlier"));
  BrixGameConfig* g = BrixGameConfig::Inst();
  configtest::WriteBundleSet(
      app.dataPath() + "/Bundles",
      {{"configs", {{"BrixConfigs/BrixStaticConfig", engine::AssetKind::TextAsset, ""}}}});
  BrixResMgr::Inst()->Init(false);
  LogLines log;
  g->OnBeforeStartGame();
  EXPECT_TRUE(log.Has(LogLevel::Error, "BrixStaticConfig.json 内容为空，无法保存！"));
  EXPECT_EQ(engine::ReadFileText(BrixGameConfig::SavedCopyPath()), UrlConfig("earlier"));

  // The first bundle set has to be dropped before Init reads the second, which holds no
  // configuration. The log is cleared too, so the next check cannot match a line from the first
  // half.
  BrixResMgr::Inst()->ClearAll();
  configtest::WriteBundleSet(app.dataPath() + "/Bundles",
                             {{"other", {{"Other/Text", engine::AssetKind::TextAsset, "x"}}}});
  BrixResMgr::Inst()->Init(false);
  log.Clear();
  g->OnBeforeStartGame();
  // Despite its wording, this message is logged at level Info, so a search among the errors would
  // miss it.
  EXPECT_TRUE(
      log.Has(LogLevel::Info,
              "EEEEEEEEEEEEERROR 无法加载 BrixStaticConfig.json，bundleName: BrixConfigs/BrixStaticConfig"));
  EXPECT_EQ(engine::ReadFileText(BrixGameConfig::SavedCopyPath()), UrlConfig("earlier"));
}

TEST_F(GameConfig, PrintsTheConfigurationLineByLine) {
  // Language 99 is not a known one and does not appear in the printed lines, while 10 and 40 do.
  // Key b has no texts and prints a placeholder.
  auto c = JsonTraits<BrixStaticConfigData>::Read(
      R"({"ResRemoteUrl": "http://h", "languages": {"a": {"10": "A", "99": "x", "40": "甲"}, "b": {}}, "fallbackLanguage": 22})");
  LogLines log;
  BrixGameConfig::PrintBrixStaticConfigData(&c);
  EXPECT_EQ(log.At(LogLevel::Info),
            (std::vector<std::string>{
                "========================= BrixStaticConfigData ========================",
                "[Config] ResRemoteUrl: http://h",
                "[Config] FallbackLanguage: Japanese (22)",
                "[Config] Languages:",
                "  - Key: a",
                "    [English] (10): A",
                "    [ChineseSimplified] (40): 甲",
                "  - Key: b",
                "    Texts: 空",
                "========================= End of BrixStaticConfigData ====================",
            }));
  // A configuration without languages stops after the placeholder and prints no closing line. A
  // null pointer gives a single line and no heading.
  log.Clear();
  BrixStaticConfigData empty;
  BrixGameConfig::PrintBrixStaticConfigData(&empty);
  BrixGameConfig::PrintBrixStaticConfigData(nullptr);
  EXPECT_EQ(log.At(LogLevel::Info),
            (std::vector<std::string>{
                "========================= BrixStaticConfigData ========================",
                "[Config] ResRemoteUrl: ",
                "[Config] FallbackLanguage: English (10)",
                "[Config] Languages: 空",
                "配置数据为 null",
            }));
}

}  // namespace
}  // namespace brix
