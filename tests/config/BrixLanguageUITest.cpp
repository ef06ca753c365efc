/*
 * Drives the language selection screen from outside: the fixture writes a bundle set and a static
 * config to disk, opens the screen through the UI manager and presses its buttons by path. The
 * order of calls matters: the device language comes first, then Bundles writes the content and
 * starts the resource manager, then Open shows the screen. Events and the closing of the screen
 * need a frame, so tests step the app before they check the count, the preference or the screen
 * reference.
 */
#include <gtest/gtest.h>

#include "ConfigBundles.h"
#include "ConfigTestSupport.h"
#include "config/BrixGameConfig.h"
#include "config/BrixLanguageUI.h"
#include "config/BrixUIManager.h"
#include "config/ConfigComponents.h"
#include "config/CurrentLanguage.h"
#include "core/BrixEventManager.h"
#include "engine/Prefs.h"
#include "engine/assets/Resources.h"
#include "resources/BrixResMgr.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LanguageId;
using engine::LogLevel;
using engine::SceneObject;

constexpr const char* kScreen = "FBundles/InternalRes/UI/BrixLanguageUI";
const char* kItemNames[] = {"Chinese", "English", "ChineseTC", "Japanese",   "Korean",
                            "Spanish", "French",  "German",    "Portuguese", "Russian"};
const char* kKeys[] = {"chinese", "english", "chinese_tc", "japanese",   "korean",
                       "spanish", "french",  "german",     "portuguese", "russian"};

std::string ItemPath(const std::string& name) { return "FBundles/InternalRes/Prefabs/Languages/" + name; }

struct LanguageScreen : ::testing::Test {
  configtest::ConfigApp app;
  int changes = 0;
  BrixEventCallback counter{[this](int32_t, BrixEventParam*) { ++changes; }};
  engine::Ref<SceneObject> screen;

  LanguageScreen() {
    RegisterConfigComponents();
    BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged, counter);
  }

  // The shipped screen and item templates; `replace` swaps the text of one item template.
  void Bundles(const std::string& fallback, const std::string& leaveOut = "",
               const std::pair<std::string, std::string>& replace = {}) {
    // The fallback is pasted in as raw JSON, so 10 becomes a number, while a name has to bring its
    // own quotes, as in the last Italian case below.
    app.WriteResource("BrixConfigs/BrixStaticConfig.json", R"({"fallbackLanguage": )" + fallback + "}");
    configtest::TestBundle internal{"internal", {}, {}};
    const std::string dir = "content/fixtures/";
    internal.assets.push_back({kScreen, engine::AssetKind::ObjectTemplate,
                               configtest::SourceFile(dir + kScreen + ".template.json")});
    for (const char* name : kItemNames) {
      // With the default arguments leaveOut and replace.first are empty and match no item name, so
      // the ten shipped templates go in unchanged.
      if (name == leaveOut) continue;
      std::string text = name == replace.first
                             ? replace.second
                             : configtest::SourceFile(dir + ItemPath(name) + ".template.json");
      internal.assets.push_back({ItemPath(name), engine::AssetKind::ObjectTemplate, text});
    }
    configtest::WriteBundleSet(app.dataPath() + "/Bundles", {internal});
    BrixResMgr::Inst()->Init(false);
  }
  BrixLanguageUI* Open() {
    screen = BrixUIManager::Inst()->OpenUI(kScreen);
    app.Step();
    return screen->GetComponent<BrixLanguageUI>();
  }
  SceneObject* Items() const { return screen->Find("Panel/Items"); }
  void Press(const std::string& path) const { screen->Find(path)->GetComponent<engine::Button>()->Press(); }
  // The keys whose marker is shown.
  std::vector<std::string> Marked(const BrixLanguageUI* ui) const {
    // Collects every shown marker instead of stopping at the first, so a comparison with a one-key
    // list also fails when two markers are on.
    std::vector<std::string> out;
    for (const char* key : kKeys)
      if (auto* m = ui->SelectorOf(key); m && m->activeSelf()) out.push_back(key);
    return out;
  }
};

// Korean is on the list, so it wins over fallback 10; Italian is not, so fallback 28 marks
// portuguese. When the fallback is Italian too, english is marked and a warning is logged.
TEST_F(LanguageScreen, PreselectsTheCurrentLanguageElseTheFallbackElseEnglish) {
  struct Case {
    LanguageId device;
    const char* fallback;
    const char* key;
    const char* warning;
  };
  const Case cases[] = {
      {LanguageId::Chinese, "10", "chinese", nullptr},
      {LanguageId::ChineseTraditional, "10", "chinese_tc", nullptr},
      {LanguageId::Korean, "10", "korean", nullptr},
      {LanguageId::Italian, "10", "english", nullptr},
      {LanguageId::Italian, "28", "portuguese", nullptr},
      {LanguageId::Italian, "\"Italian\"", "english",
       "UILanguagePanel: GetSystemLanguageKey - Unsupported language: Italian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // One fixture serves the six cases, so the cached language, the loaded bundles, the config
    // object and the built-in resources are dropped here; otherwise a case could still see the
    // fallback read for the one before.
    CurrentLanguage::Forget();
    engine::device().systemLanguage = c.device;
    if (auto* m = BrixResMgr::GetInstance()) m->ClearAll();
    if (auto* g = BrixGameConfig::GetInstance()) app.DestroyImmediate(g->sceneObject());
    engine::Resources::Clear();
    Bundles(c.fallback);
    LogLines log;
    BrixLanguageUI* ui = Open();
    EXPECT_EQ(ui->SelectedLanguageKey(), c.key);
    EXPECT_EQ(Marked(ui), std::vector<std::string>{c.key});
    EXPECT_EQ(log.At(LogLevel::Warning),
              c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    app.Destroy(screen.get());
    app.Step();
  }
}

TEST_F(LanguageScreen, ItemsAreBuiltInTheTablesOrderUnderTheItemsRect) {
  Bundles("10");
  Open();
  ASSERT_EQ(Items()->childCount(), std::size(kKeys));
  for (size_t i = 0; i < std::size(kKeys); ++i) EXPECT_EQ(Items()->GetChild(i)->name(), kKeys[i]);
}

TEST_F(LanguageScreen, ClickingAnItemMovesTheMarker) {
  Bundles("10");
  BrixLanguageUI* ui = Open();
  Press("Panel/Items/french");
  EXPECT_EQ(Marked(ui), std::vector<std::string>{"french"});
  Press("Panel/Items/japanese");
  EXPECT_EQ(Marked(ui), std::vector<std::string>{"japanese"});
}

// The device reports Chinese, id 6, while confirming the chinese item sets ChineseSimplified, id
// 40. The two ids differ, so confirming without a click still counts as a change: one event, and
// 40 in the preferences.
TEST_F(LanguageScreen, ConfirmingChineseFromTheDevicesChineseSetsSimplifiedChinese) {
  engine::device().systemLanguage = LanguageId::Chinese;
  Bundles("10");
  Open();
  Press("Panel/Buttons/Confirm");
  app.Step();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::ChineseSimplified);
  EXPECT_EQ(engine::Prefs::GetInt(CurrentLanguage::kPrefKey), 40);
  EXPECT_FALSE(screen);
}

// The preselected Korean equals the current language, so the setter only logs: it sends no event
// and writes no preference, yet the screen closes.
TEST_F(LanguageScreen, ConfirmingTheCurrentLanguageSendsNothing) {
  engine::device().systemLanguage = LanguageId::Korean;
  Bundles("10");
  Open();
  LogLines log;
  Press("Panel/Buttons/Confirm");
  app.Step();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(
      log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Language Korean is already set, skipping."));
  EXPECT_FALSE(engine::Prefs::HasKey(CurrentLanguage::kPrefKey));
  EXPECT_FALSE(screen);
}

TEST_F(LanguageScreen, ConfirmingAClickedItemAppliesIt) {
  Bundles("10");
  Open();
  Press("Panel/Items/german");
  Press("Panel/Buttons/Confirm");
  app.Step();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::German);
}

// Russian is clicked first to show that a click only moves the marker; the language waits for
// Confirm. Two frames leave time for an event that should not come.
TEST_F(LanguageScreen, CancelChangesNothing) {
  Bundles("10");
  Open();
  Press("Panel/Items/russian");
  Press("Panel/Buttons/Cancel");
  app.Step(2);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(engine::Prefs::HasKey(CurrentLanguage::kPrefKey));
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::English);
  EXPECT_FALSE(screen);
}

// The gap costs one item, nine instead of ten, and is logged as an error that holds the key
// korean, not just the template name Korean.
TEST_F(LanguageScreen, AMissingItemTemplateLeavesItsLanguageOut) {
  Bundles("10", "Korean");
  LogLines log;
  BrixLanguageUI* ui = Open();
  EXPECT_EQ(Items()->childCount(), std::size(kKeys) - 1);
  EXPECT_EQ(ui->SelectorOf("korean"), nullptr);
  EXPECT_TRUE(log.HasPrefix(LogLevel::Error, "UILanguagePanel: InitLanguageItems - "));
  EXPECT_NE(log.At(LogLevel::Error).back().find("korean"), std::string::npos);
}

// ChineseTC is third in the table, and its replacement has a button but no marker. The exception
// ends the building there: english, the second, is present and japanese, the fourth, is not.
TEST_F(LanguageScreen, AnItemWithoutASelectedMarkerStopsTheBuilding) {
  Bundles("10", "", {"ChineseTC", R"({"name": "ChineseTC", "components": [{"type": "Button"}]})"});
  LogLines log;
  BrixLanguageUI* ui = Open();
  EXPECT_EQ(log.At(LogLevel::Exception).size(), 1u);
  EXPECT_EQ(ui->SelectorOf("japanese"), nullptr);  // the items after it were not built
  EXPECT_NE(ui->SelectorOf("english"), nullptr);
}

}  // namespace
}  // namespace brix
