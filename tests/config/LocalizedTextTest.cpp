/*
 * Covers the labels that translate themselves and the UI manager that gives labels a font.
 * AutoLanguageKey looks its key up in the static config, AutoLanguage carries its own texts, and
 * both write into a label on the same object during the first frame and again when the language
 * change event arrives. Setting a language only queues that event, so the tests step the app
 * before reading a label. The second fixture adds bundles with a screen and fonts, where a
 * language change also replaces the fonts of plain labels.
 */
#include <gtest/gtest.h>

#include "ConfigBundles.h"
#include "ConfigTestSupport.h"
#include "config/AutoLanguage.h"
#include "config/AutoLanguageKey.h"
#include "config/BrixGameConfig.h"
#include "config/BrixUIManager.h"
#include "config/ConfigComponents.h"
#include "config/CurrentLanguage.h"
#include "engine/assets/Font.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/TextLabel.h"
#include "resources/BrixReleaseBundleManager.h"
#include "resources/BrixResMgr.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LanguageId;
using engine::LogLevel;
using engine::RichTextLabel;
using engine::SceneObject;
using engine::TextLabel;

// Has no fallbackLanguage member, so the fallback is the default, English.
const char* kConfig = R"({
  "languages": {
    "btn_ok": {"10": "OK", "40": "确定"},
    "btn_retry": {"10": "Retry", "40": "重试"}
  },
  "languageFonts": {"10": "Fonts/Latin", "40": "Fonts/Han"}
})";

struct LocalizedText : ::testing::Test {
  configtest::ConfigApp app;
  LocalizedText() {
    RegisterConfigComponents();
    app.WriteResource("BrixConfigs/BrixStaticConfig.json", kConfig);
  }

  AutoLanguageKey* KeyLabel(const std::string& key, const std::string& shown = "before") {
    SceneObject* o = SceneObject::Create("Label_" + key);
    o->AddComponent<TextLabel>()->text = shown;
    auto* k = o->AddComponent<AutoLanguageKey>();
    // Set before the first step, so the first frame already finds the key. An empty key leaves the
    // shown text as it was.
    k->lanKey = key;
    return k;
  }
  static std::string TextOf(const engine::Component* c) { return c->GetComponent<TextLabel>()->text; }
};

TEST_F(LocalizedText, AutoLanguageChoosesCurrentThenFallbackThenFirst) {
  struct Case {
    std::vector<LanguageText> texts;
    LanguageId current;
    LanguageId fallback;
    const char* shown;
  };
  // In the first case the current language is ChineseSimplified but the text is filed under
  // Chinese, and it still matches. With Korean, which has no text, the fallback English wins over
  // the first entry. Of two Japanese texts the first is taken, and an empty list leaves the label
  // alone without a warning.
  const Case cases[] = {
      {{{LanguageId::Chinese, "中文"}, {LanguageId::Japanese, "日本語"}},
       LanguageId::ChineseSimplified,
       LanguageId::English,
       "中文"},
      {{{LanguageId::English, "Hi"}, {LanguageId::Japanese, "やあ"}},
       LanguageId::Japanese,
       LanguageId::English,
       "やあ"},
      {{{LanguageId::Japanese, "やあ"}, {LanguageId::English, "Hi"}},
       LanguageId::Korean,
       LanguageId::English,
       "Hi"},
      {{{LanguageId::Japanese, "やあ"}, {LanguageId::Japanese, "二"}},
       LanguageId::Japanese,
       LanguageId::English,
       "やあ"},
      {{}, LanguageId::English, LanguageId::English, "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    CurrentLanguage::Forget();
    engine::device().systemLanguage = c.current;
    SceneObject* o = SceneObject::Create("Rich");
    o->AddComponent<RichTextLabel>()->text = "unchanged";
    auto* a = o->AddComponent<AutoLanguage>();
    a->languageTexts = c.texts;
    a->fallbackLanguage = c.fallback;
    LogLines log;
    app.Step();
    EXPECT_EQ(o->GetComponent<RichTextLabel>()->text, c.shown);
    EXPECT_TRUE(log.At(LogLevel::Warning).empty());
    app.Destroy(o);
  }
}

TEST_F(LocalizedText, AutoLanguageWithoutARichLabelWarns) {
  SceneObject* o = SceneObject::Create("Plain");
  o->AddComponent<TextLabel>()->text = "plain";
  LogLines log;
  // SetLanguageTexts applies the texts at once, so the warning is there without a step. A plain
  // TextLabel does not count as the rich label it needs.
  o->AddComponent<AutoLanguage>()->SetLanguageTexts({{LanguageId::English, "Hi"}});
  EXPECT_EQ(o->GetComponent<TextLabel>()->text, "plain");
  EXPECT_EQ(log.At(LogLevel::Warning),
            std::vector<std::string>{"AutoLanguage: 无法找到语言文本，SceneObject: Plain"});
}

TEST_F(LocalizedText, ALanguageChangeRewritesEveryListeningLabelInOneFrame) {
  auto* ok = KeyLabel("btn_ok");
  auto* retry = KeyLabel("btn_retry");
  auto* disabled = KeyLabel("btn_ok");
  auto* missing = KeyLabel("btn_missing");
  SceneObject* rich = SceneObject::Create("Rich");
  rich->AddComponent<RichTextLabel>();
  auto* own = rich->AddComponent<AutoLanguage>();
  own->languageTexts = {{LanguageId::English, "Hello"}, {LanguageId::ChineseSimplified, "你好"}};
  // The first step gives the labels their English texts; one is disabled only afterwards, so it
  // has OK to keep while the others change.
  app.Step();
  EXPECT_EQ(TextOf(ok), "OK");
  EXPECT_EQ(TextOf(retry), "Retry");
  EXPECT_EQ(TextOf(missing), "_EPY_btn_missing");
  disabled->SetEnabled(false);

  CurrentLanguage::Set(LanguageId::ChineseSimplified);
  app.Step();
  EXPECT_EQ(TextOf(ok), "确定");
  EXPECT_EQ(TextOf(retry), "重试");
  EXPECT_EQ(rich->GetComponent<RichTextLabel>()->text, "你好");
  EXPECT_EQ(TextOf(disabled), "OK");
  disabled->SetEnabled(true);  // enabling does not re-apply
  app.Step();
  EXPECT_EQ(TextOf(disabled), "OK");
}

// The label with a key loses the text set by code at the next language change; the one with an
// empty key keeps it. Giving that one a key later applies the translation straight away, without a
// step.
TEST_F(LocalizedText, SetTextHoldsUntilTheNextLanguageChange) {
  auto* keyed = KeyLabel("btn_ok");
  auto* empty = KeyLabel("", "kept");
  app.Step();
  EXPECT_EQ(TextOf(empty), "kept");
  keyed->SetText("Connecting 50%");
  empty->SetText("Set by code");
  app.Step();
  EXPECT_EQ(TextOf(keyed), "Connecting 50%");
  CurrentLanguage::Set(LanguageId::ChineseSimplified);
  app.Step();
  EXPECT_EQ(TextOf(keyed), "确定");
  EXPECT_EQ(TextOf(empty), "Set by code");
  empty->SetLanKey("btn_retry");
  EXPECT_EQ(TextOf(empty), "重试");
}

// The exception is logged during the step instead of reaching the test, and its text names the
// object, so the label can be found in the scene.
TEST_F(LocalizedText, AKeyWithoutALabelIsAnError) {
  SceneObject* o = SceneObject::Create("NoLabel");
  o->AddComponent<AutoLanguageKey>()->lanKey = "btn_ok";
  LogLines log;
  app.Step();
  ASSERT_EQ(log.At(LogLevel::Exception).size(), 1u);
  EXPECT_NE(log.At(LogLevel::Exception)[0].find("NoLabel"), std::string::npos);
}

// Screens and fonts out of bundles.
struct UIManager : LocalizedText {
  UIManager() {
    // Two plain labels, one of them inactive, and one rich label, each starting with Fonts/Own so
    // that a replaced font can be told from an untouched one.
    const std::string screen = R"({"name": "Screen", "components": [{"type": "RichTextLabel", "text": "r",
        "font": {"asset": "Fonts/Own"}}], "children": [
      {"name": "Title", "components": [{"type": "TextLabel", "font": {"asset": "Fonts/Own"}},
                                        {"type": "AutoLanguageKey", "lanKey": "btn_ok"}]},
      {"name": "Hidden", "active": false, "components": [{"type": "TextLabel", "font": {"asset": "Fonts/Own"}}]}]})";
    configtest::WriteBundleSet(
        app.dataPath() + "/Bundles",
        {{"fonts",
          {{"Fonts/Latin", engine::AssetKind::Font, "latin"},
           {"Fonts/Han", engine::AssetKind::Font, "han"},
           {"Fonts/Own", engine::AssetKind::Font, "own"}}},
         {"ui", {{"UI/Screen", engine::AssetKind::ObjectTemplate, screen}}, {"fonts"}}});
    BrixResMgr::Inst()->Init(false);
  }
  static std::string FontOf(const TextLabel* l) { return l->font ? l->font->name() : "<none>"; }
};

TEST_F(UIManager, OpenUIGivesEveryPlainLabelTheLanguagesFont) {
  // Stands outside the opened screen: opening leaves it without a font, while the later language
  // change reaches it.
  SceneObject* outside = SceneObject::Create("Outside");
  auto* outsideLabel = outside->AddComponent<TextLabel>();
  SceneObject* screen = BrixUIManager::Inst()->OpenUI("UI/Screen");
  ASSERT_NE(screen, nullptr);
  for (auto* l : screen->GetComponentsInChildren<TextLabel>(true)) EXPECT_EQ(FontOf(l), "Fonts/Latin");
  // Passing true includes inactive children, so Hidden is counted; the rich label is not.
  EXPECT_EQ(screen->GetComponentsInChildren<TextLabel>(true).size(), 2u);
  EXPECT_EQ(screen->GetComponent<RichTextLabel>()->font->name(), "Fonts/Own");
  EXPECT_EQ(FontOf(outsideLabel), "<none>");

  // A language change gives every plain label of the scene the new font.
  CurrentLanguage::Set(LanguageId::ChineseSimplified);
  app.Step();
  EXPECT_EQ(FontOf(outsideLabel), "Fonts/Han");
  EXPECT_EQ(FontOf(screen->Find("Hidden")->GetComponent<TextLabel>()), "Fonts/Han");
  EXPECT_EQ(screen->Find("Title")->GetComponent<TextLabel>()->text, "确定");
  EXPECT_EQ(screen->GetComponent<RichTextLabel>()->font->name(), "Fonts/Own");
}

TEST_F(UIManager, WithoutAFontForTheLanguageOrTheFallbackLabelsHaveNone) {
  // Replaces the fixture's config before OpenUI needs it. Only 22, Japanese, has a font, while
  // both the current language and the fallback are English, so even Fonts/Own is taken away from
  // the labels.
  app.WriteResource("BrixConfigs/BrixStaticConfig.json", R"({"languageFonts": {"22": "Fonts/Latin"}})");
  SceneObject* screen = BrixUIManager::Inst()->OpenUI("UI/Screen");
  for (auto* l : screen->GetComponentsInChildren<TextLabel>(true)) EXPECT_EQ(FontOf(l), "<none>");
}

TEST_F(UIManager, NoLabelsAtAllIsReported) {
  SceneObject* bare = SceneObject::Create("Bare");
  LogLines log;
  BrixUIManager::Inst()->RefreshAllTextFont(bare);
  EXPECT_EQ(log.At(LogLevel::Warning), std::vector<std::string>{"No Text components found in the scene."});
}

TEST_F(UIManager, CloseUIOfNoneOrOfADestroyedScreenDoesNothing) {
  BrixUIManager* m = BrixUIManager::Inst();
  SceneObject* screen = m->OpenUI("UI/Screen");
  // Follows the screen's life: after the first close and a step it is false, and closing it a
  // second time must do nothing.
  engine::Ref<SceneObject> ref(screen);
  m->CloseUI(nullptr);
  m->CloseUI(ref);
  app.Step();
  EXPECT_FALSE(ref);
  m->CloseUI(ref);
  app.Step();
  EXPECT_THROW(m->OpenUI("UI/Missing"), BrixResError);
}

TEST_F(UIManager, TheManagerIsMadeAgainInEachScene) {
  app.RegisterScene("Next", [] {});
  engine::Ref<BrixUIManager> first(BrixUIManager::Inst());
  EXPECT_EQ(BrixUIManager::Inst(), first.get());
  app.LoadScene("Next");
  // Loading the scene destroys the manager along with the old one; the Inst call below makes a new
  // one.
  app.Step();
  EXPECT_FALSE(first);
  EXPECT_NE(BrixUIManager::Inst(), nullptr);
}

}  // namespace
}  // namespace brix
