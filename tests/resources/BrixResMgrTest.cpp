/*
 * Runs the resource manager against real bundle files on disk. Each test puts bundles below the
 * data path, calls Init, asks for assets by path, and checks both the answers and the log. Init
 * reads the platform's manifest bundle and then the index; a load looks up the path's bundle in
 * the index, brings in that bundle's dependencies, then the bundle, then the asset. Assets and
 * bundles stay cached until ClearAll, which has to come before another Init. Asynchronous loads
 * that are not cached finish while the app is stepped, so those tests wait with RunUntil. Log
 * texts are compared literally, so rewording a message breaks tests here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/assets/Font.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "resources/BrixReleaseBundleManager.h"
#include "resources/BrixResMgr.h"
#include "support/BundleFixture.h"
#include "support/HeldLoadingThread.h"

using namespace brix;
using brixtest::LogCapture;
using engine::LogLevel;

namespace {

// SetUp copies the built fixture bundles but does not call Init, so each test picks the root, and
// can change or remove bundle files first. The app member exists before SetUp runs, which is why
// its data path can be used there.
class BrixResMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { brixtest::CopyFixtureBundles(app.dataPath()); }
  BrixResMgr& mgr() { return *BrixResMgr::Inst(); }
  // The cast is unchecked: it holds as long as the manager's agent is a BrixReleaseBundleManager.
  // It opens up the agent's cache queries, which tell whether a bundle or asset is held without
  // loading it.
  BrixReleaseBundleManager& agent() { return static_cast<BrixReleaseBundleManager&>(mgr().agent()); }
  std::string Bundles() { return app.dataPath() + "/Bundles/"; }
  // Reads the file the bundle was built from, in the source tree, so loaded bytes are compared
  // with the tool's input and not with another copy of its output.
  std::string Source(const std::string& file) {
    return engine::ReadFileText(std::string(BRIX_SOURCE_DIR) + "/content/fixtures/" + file);
  }
  engine::TestApp app;
};

TEST_F(BrixResMgrTest, LoadsWhatTheToolBuilt) {
  LogCapture log;
  mgr().Init(false);
  EXPECT_TRUE(mgr().IsInited());
  EXPECT_TRUE(log.Has("Bundle Index 初始化完成", LogLevel::Info));
  EXPECT_FALSE(agent().HoldsBundle("Android"));  // released right after reading
  EXPECT_FALSE(agent().HoldsBundle("bundleindex"));
  EXPECT_EQ(agent().manifest()->GetAllDependencies("ui"), std::vector<std::string>{"common"});

  // Asset paths carry no file extension: BrixStaticConfig.json is asked for without its ".json".
  auto config = mgr().LoadAsset<engine::TextAsset>("BrixConfigs/BrixStaticConfig");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->text(), Source("BrixConfigs/BrixStaticConfig.json"));
  EXPECT_TRUE(
      log.Has("LoadPath: BrixConfigs/BrixStaticConfig, asset: BrixConfigs/BrixStaticConfig (TextAsset)",
              LogLevel::Info));
  auto sprite = mgr().LoadAsset<engine::Sprite>("Images/Splash/0");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->pivot(), engine::Vector2(0.5f, 0));
  EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 50);
  auto font = mgr().LoadAsset<engine::Font>("Fonts/DejaVuSansMono");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->bytes(), Source("Fonts/DejaVuSansMono.ttf"));

  // A module name is looked up below LuaScripts/ with its dots kept: "game.rules" is the file
  // game.rules.lua, not rules.lua in a folder game. A folder is written with a slash, as in
  // "lib/strings".
  for (auto [module, file] : {std::pair{"Main", "LuaScripts/Main.lua"},
                              {"game.rules", "LuaScripts/game.rules.lua"},
                              {"lib/strings", "LuaScripts/lib/strings.lua"}}) {
    auto code = mgr().LoadLuaCode(module);
    ASSERT_TRUE(code) << module;
    EXPECT_EQ(std::string(code->begin(), code->end()), Source(file));
  }
  // A path the index does not know gets an empty bundle name, which is why the expected message
  // ends right after its colon.
  EXPECT_FALSE(mgr().LoadLuaCode("Missing"));
  EXPECT_TRUE(log.Has("加载主Bundle出错，资源：LuaScripts/Missing，主Bundle：", LogLevel::Error));
}

TEST_F(BrixResMgrTest, EachBundleAndAssetLoadsOnceBetweenClears) {
  LogCapture log;
  mgr().Init(false);
  auto a = mgr().LoadAsset<engine::Sprite>("Images/Splash/0");
  // The same pointer twice shows that the second load came from the asset cache.
  EXPECT_EQ(mgr().LoadAsset<engine::Sprite>("Images/Splash/0").get(), a.get());
  mgr().LoadAsset<engine::Sprite>("Images/Icon");
  mgr().LoadAsset<engine::Font>("Fonts/DejaVuSansMono");
  // Four loads of three different assets, all from "common", open that bundle once.
  EXPECT_EQ(log.Count(">>>> 加载Bundle: " + Bundles() + "common"), 1u);

  mgr().ClearAll();
  EXPECT_TRUE(log.Has("所有Bundle和资源已清理完成", LogLevel::Info));
  EXPECT_FALSE(mgr().IsInited());
  EXPECT_FALSE(a);  // released with its bundle
  EXPECT_FALSE(agent().HoldsBundle("common"));
  // ClearAll dropped the index too, so Init must run again before anything can be loaded.
  mgr().Init(false);
  EXPECT_TRUE(mgr().LoadAsset<engine::Sprite>("Images/Splash/0"));
  // The log was not cleared in between: one load before ClearAll and one after it make two.
  EXPECT_EQ(log.Count(">>>> 加载Bundle: " + Bundles() + "common"), 2u);
}

TEST_F(BrixResMgrTest, InstantiateLoadsDependenciesFirstAndCopiesOneCachedTemplate) {
  mgr().Init(false);
  // Capturing starts after Init, so the bundles Init opens itself do not show up in the list
  // compared below.
  LogCapture log;
  engine::SceneObject* a = mgr().Instantiate("UI/Panel");
  engine::SceneObject* b = mgr().Instantiate("UI/Panel");
  ASSERT_NE(a, b);
  EXPECT_EQ(a->parent(), nullptr);
  // Both calls go through the load path and log it, although the second finds everything cached.
  EXPECT_EQ(log.Count("LoadPath: UI/Panel, asset: UI/Panel (ObjectTemplate)"), 2u);
  std::vector<std::string> loads;
  for (const auto& l : log.lines)
    if (l.text.starts_with(">>>> 加载Bundle")) loads.push_back(l.text);
  // Comparing whole lists checks the order as well as the count: "common" comes before "ui", which
  // depends on it, and neither is loaded twice.
  EXPECT_EQ(loads, (std::vector<std::string>{">>>> 加载Bundle: " + Bundles() + "common",
                                             ">>>> 加载Bundle: " + Bundles() + "ui"}));
  // References resolved in the dependency bundle.
  auto* image = a->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  // Equal pointers mean the template's sprite is the very object a direct load returns, not a
  // second copy.
  EXPECT_EQ(image->sprite.get(), mgr().LoadAsset<engine::Sprite>("Images/Splash/0").get());
  EXPECT_EQ(a->Find("Title")->GetComponent<engine::TextLabel>()->font.get(),
            mgr().LoadAsset<engine::Font>("Fonts/DejaVuSansMono").get());
  EXPECT_FALSE(a->Find("Icon")->activeSelf());
  // An asset that is no template throws here, where LoadAsset with the wrong type returns none.
  EXPECT_THROW(mgr().Instantiate("BrixConfigs/BrixStaticConfig"), BrixResError);
}

TEST_F(BrixResMgrTest, AnotherKindOfACachedPathIsNone) {
  mgr().Init(false);
  // Caches the path as a TextAsset, so the Sprite requests below meet a cached asset of another
  // type.
  ASSERT_TRUE(mgr().LoadAsset<engine::TextAsset>("BrixConfigs/BrixStaticConfig"));
  LogCapture log;
  EXPECT_FALSE(mgr().LoadAsset<engine::Sprite>("BrixConfigs/BrixStaticConfig"));
  EXPECT_TRUE(log.Has("资源转换失败: BrixConfigs/BrixStaticConfig", LogLevel::Error));
  EXPECT_TRUE(log.Has("LoadPath: BrixConfigs/BrixStaticConfig, asset: ", LogLevel::Info));
  log.Clear();
  bool called = false;
  mgr().LoadAssetAsync<engine::Sprite>("BrixConfigs/BrixStaticConfig", [&](engine::Ref<engine::Sprite> s) {
    called = true;
    EXPECT_FALSE(s);
  });
  // The asynchronous form also answers none, before it returns, but unlike the synchronous one it
  // logs no error.
  EXPECT_TRUE(called);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(BrixResMgrTest, AsynchronousLoads) {
  mgr().Init(false);
  LogCapture log;
  // No callback: nothing at all.
  mgr().LoadAssetAsync<engine::TextAsset>("LuaScripts/Main", nullptr);
  // A load that had been started by mistake would get time to show itself in these steps.
  app.Step(3);
  EXPECT_FALSE(agent().HoldsAsset("LuaScripts/Main"));
  EXPECT_TRUE(log.lines.empty());

  // Two overlapping loads from one bundle share one bundle load. The thread is held meanwhile: a
  // load it finished at once would otherwise answer before the calls return.
  engine::Ref<engine::Sprite> splash, icon;
  int calls = 0;
  brixtest::HeldLoadingThread held;
  mgr().LoadAssetAsync<engine::Sprite>("Images/Splash/0",
                                       [&](engine::Ref<engine::Sprite> s) { splash = s, ++calls; });
  mgr().LoadAssetAsync<engine::Sprite>("Images/Icon",
                                       [&](engine::Ref<engine::Sprite> s) { icon = s, ++calls; });
  EXPECT_EQ(calls, 0);
  held.Release();
  ASSERT_TRUE(app.RunUntil([&] { return calls == 2; }, 1000000));
  EXPECT_TRUE(splash);
  EXPECT_TRUE(icon);
  // Both sprites live in "common", so the second request waits for the bundle load the first one
  // began.
  EXPECT_EQ(log.Count(">>>> 异步加载Bundle: " + Bundles() + "common"), 1u);
  EXPECT_EQ(log.Count("Bundle异步加载成功: common"), 1u);
  EXPECT_TRUE(log.Has("异步加载资源成功：Images/Icon", LogLevel::Info));
  EXPECT_TRUE(log.Errors().empty());

  // Cached: answered before the call returns; the synchronous load agrees.
  bool now = false;
  mgr().LoadAssetAsync<engine::Sprite>("Images/Icon", [&](engine::Ref<engine::Sprite> s) {
    now = true;
    EXPECT_EQ(s.get(), icon.get());
  });
  EXPECT_TRUE(now);
  // Assets loaded asynchronously land in the same cache the synchronous load reads.
  EXPECT_EQ(mgr().LoadAsset<engine::Sprite>("Images/Splash/0").get(), splash.get());

  // A template's dependencies load asynchronously too.
  engine::Ref<engine::ObjectTemplate> panel;
  mgr().LoadAssetAsync<engine::ObjectTemplate>("UI/Panel",
                                               [&](engine::Ref<engine::ObjectTemplate> t) { panel = t; });
  ASSERT_TRUE(app.RunUntil([&] { return static_cast<bool>(panel); }, 1000000));

  // Empty path: none at once.
  bool empty = false;
  // The flag becomes true only if the callback ran and got no asset, so one check covers both.
  mgr().LoadAssetAsync<engine::TextAsset>("", [&](engine::Ref<engine::TextAsset> t) { empty = !t; });
  EXPECT_TRUE(empty);
}

TEST_F(BrixResMgrTest, LoadsJoinAnAsynchronousLoadUnderWayAcrossAClear) {
  mgr().Init(false);
  engine::Ref<engine::Sprite> first;
  brixtest::HeldLoadingThread held;
  mgr().LoadAssetAsync<engine::Sprite>("Images/Icon", [&](engine::Ref<engine::Sprite> s) { first = s; });
  // The loading thread is still held, so the load of "common" is unfinished when the caches are
  // cleared and Init runs again. The load below then needs that same bundle.
  mgr().ClearAll();
  mgr().Init(false);
  held.Release();
  LogCapture log;
  EXPECT_TRUE(mgr().LoadAsset<engine::Sprite>("Images/Splash/0"));
  EXPECT_TRUE(log.Errors().empty());
  // The callback registered before ClearAll still gets its sprite.
  ASSERT_TRUE(app.RunUntil([&] { return static_cast<bool>(first); }, 1000000));
  EXPECT_TRUE(mgr().LoadAsset<engine::Sprite>("Images/Icon"));
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(BrixResMgrTest, SynchronousAndAsynchronousFailures) {
  mgr().Init(false);
  LogCapture log;
  bool called = false;
  mgr().LoadAssetSyncCallback<engine::TextAsset>("Nope", [&](engine::Ref<engine::TextAsset> t) {
    called = true;
    EXPECT_FALSE(t);
  });
  EXPECT_TRUE(called);
  // "Nope" is not in the index, so its bundle name is empty and the load path is the bare Bundles/
  // folder. The bundle failure is logged first, then the asset that needed it; the asynchronous
  // path below keeps that order with its own texts.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Bundle 加载失败 , LoadPath: " + Bundles(),
                                                    "加载主Bundle出错，资源：Nope，主Bundle："}));
  log.Clear();
  bool done = false;
  mgr().LoadAssetAsync<engine::TextAsset>("Nope", [&](engine::Ref<engine::TextAsset> t) { done = !t; });
  ASSERT_TRUE(app.RunUntil([&] { return done; }, 1000000));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Bundle异步加载失败: , LoadPath: " + Bundles(),
                                                    "异步加载主Bundle失败，资源：Nope，主Bundle："}));
  // Failures cache nothing: the next request tries again.
  log.Clear();
  EXPECT_FALSE(mgr().LoadAsset<engine::TextAsset>("Nope"));
  EXPECT_EQ(log.Errors().size(), 2u);
}

TEST_F(BrixResMgrTest, SecondInitOnlyLogsAndClearAllAllowsTheOtherRoot) {
  mgr().Init(false);
  LogCapture log;
  mgr().Init(true);
  EXPECT_TRUE(log.Has("已经初始化过了，请先调用ClearAll()方法清理资源！", LogLevel::Error));
  // The refused Init(true) must leave the root chosen by the first Init as it was.
  EXPECT_FALSE(mgr().FromStreamingPath());

  mgr().ClearAll();
  // With the copy below the data path gone, the load further down can succeed only from the
  // streaming path.
  std::filesystem::remove_all(app.dataPath() + "/Bundles");
  brixtest::CopyFixtureBundles(engine::device().StreamingPath());
  log.Clear();
  mgr().Init(true);
  EXPECT_TRUE(mgr().FromStreamingPath());
  EXPECT_TRUE(mgr().LoadAsset<engine::TextAsset>("LuaScripts/Main"));
  EXPECT_EQ(log.Count(">>>> 加载Bundle: " + engine::device().StreamingPath() + "/Bundles/lua"), 1u);
}

// Hand-made content: a manifest where "game" needs four bundles, the third of them missing.
class DependencyFailureTest : public BrixResMgrTest {
 protected:
  // Replaces the base SetUp without calling it, so no fixture bundles are copied. The manifest
  // names d3 but no file is written for it, while d4 and "game" do exist.
  void SetUp() override {
    std::filesystem::remove_all(Bundles());
    brixtest::WriteTestBundle(
        Bundles() + "Android", "Android",
        {{"BundleManifest", "BundleManifest",
          R"({"bundles": {"game": ["d1", "d2", "d3", "d4"], "d1": [], "d2": [], "d3": [], "d4": []}})"}});
    // Each index line is an asset path, a colon and a bundle name. Ghost points to d1, which is
    // written without entries, so its bundle opens but the asset is not in it.
    brixtest::WriteTestBundle(Bundles() + "bundleindex", "bundleindex",
                              {{"bundleindex", "TextAsset", "X:game\nGhost:d1\n"}});
    for (const char* d : {"d1", "d2", "d4"}) brixtest::WriteTestBundle(Bundles() + d, d, {});
    brixtest::WriteTestBundle(Bundles() + "game", "game", {{"X", "TextAsset", "x"}});
  }
};

TEST_F(DependencyFailureTest, EarlierDependenciesStayLoadedAndNothingIsCached) {
  mgr().Init(false);
  LogCapture log;
  EXPECT_FALSE(mgr().LoadAsset<engine::TextAsset>("X"));
  EXPECT_TRUE(log.Has("加载依赖Bundle出错，资源 X， 主Bundle：game， 依赖：d3", LogLevel::Error));
  // Dependencies load in manifest order: d1 and d2 succeed, d3 fails and ends the load. So d4 and
  // "game" stay unloaded although their files are there.
  EXPECT_TRUE(agent().HoldsBundle("d1"));
  EXPECT_TRUE(agent().HoldsBundle("d2"));
  EXPECT_FALSE(agent().HoldsBundle("d4"));
  EXPECT_FALSE(agent().HoldsBundle("game"));
  EXPECT_FALSE(agent().HoldsAsset("X"));

  log.Clear();
  bool done = false;
  mgr().LoadAssetAsync<engine::TextAsset>("X", [&](engine::Ref<engine::TextAsset> t) { done = !t; });
  ASSERT_TRUE(app.RunUntil([&] { return done; }, 1000000));
  EXPECT_TRUE(log.Has("异步加载依赖Bundle失败，资源 X， 主Bundle：game， 依赖：d3", LogLevel::Error));

  // Indexed, but not in its bundle.
  log.Clear();
  EXPECT_FALSE(mgr().LoadAsset<engine::TextAsset>("Ghost"));
  EXPECT_TRUE(log.Has("从Bundle加载资源失败，资源：Ghost，主Bundle：d1", LogLevel::Error));
  log.Clear();
  done = false;
  mgr().LoadAssetAsync<engine::TextAsset>("Ghost", [&](engine::Ref<engine::TextAsset> t) { done = !t; });
  ASSERT_TRUE(app.RunUntil([&] { return done; }, 1000000));
  EXPECT_TRUE(log.Has("从Bundle异步加载资源失败，资源：Ghost，主Bundle：d1", LogLevel::Error));
}

TEST_F(BrixResMgrTest, InitFailures) {
  {
    LogCapture log;
    // The platform decides which manifest bundle Init opens. The fixtures hold "Android" but no
    // "iOS", so Init throws at its first step.
    engine::device().platform = engine::RuntimePlatform::IPhonePlayer;
    EXPECT_THROW(mgr().Init(false), BrixResError);
    EXPECT_TRUE(log.Has("Bundle 加载失败 iOS, LoadPath: " + Bundles() + "iOS", LogLevel::Error));
    EXPECT_TRUE(mgr().IsInited());  // set before the agent ran
    // A failed Init still counts as initialised; without ClearAll the next one would only log that
    // and return.
    mgr().ClearAll();
    engine::device().platform = engine::RuntimePlatform::Android;
  }
  {
    std::filesystem::remove(Bundles() + "bundleindex");
    EXPECT_THROW(mgr().Init(false), BrixResError);
    EXPECT_NE(agent().manifest(), nullptr);  // read before the index
    mgr().ClearAll();
  }
  // An empty text stands for an index bundle without its index asset. "bad" has no colon, so it
  // yields no entry. Both are logged and Init returns, whereas a missing bundle file makes it
  // throw.
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {{"", "Index 文件加载失败！"}, {"bad\n", "Index 文件数据为空"}};
  for (const auto& c : cases) {
    LogCapture log;
    if (c.text.empty())
      brixtest::WriteTestBundle(Bundles() + "bundleindex", "bundleindex", {});
    else
      brixtest::WriteTestBundle(Bundles() + "bundleindex", "bundleindex",
                                {{"bundleindex", "TextAsset", c.text}});
    mgr().Init(false);
    EXPECT_TRUE(log.Has(c.error, LogLevel::Error)) << c.error;
    mgr().ClearAll();
  }
}

}  // namespace

// The loader takes every bundle name the update may install below Bundles/, folders included,
// and nothing else.
TEST_F(BrixResMgrTest, BundleNamesFollowTheUpdatesRule) {
  std::filesystem::remove_all(Bundles());
  brixtest::WriteTestBundle(Bundles() + "Android", "Android",
                            {{"BundleManifest", "BundleManifest", R"({"bundles": {"sub/game": []}})"}});
  brixtest::WriteTestBundle(Bundles() + "bundleindex", "bundleindex",
                            {{"bundleindex", "TextAsset", "X:sub/game\nOut:../outside\nVer:version.json\n"}});
  brixtest::WriteTestBundle(Bundles() + "sub/game", "sub/game", {{"X", "TextAsset", "x"}});
  // This bundle really exists at the place the name leads to, so an empty answer for Out comes
  // from the name and not from a missing file.
  brixtest::WriteTestBundle(app.dataPath() + "/outside", "outside", {{"Out", "TextAsset", "o"}});
  mgr().Init(false);
  auto x = mgr().LoadAsset<engine::TextAsset>("X");
  ASSERT_TRUE(x);
  EXPECT_EQ(x->text(), "x");
  LogCapture log;
  EXPECT_FALSE(mgr().LoadAsset<engine::TextAsset>("Out"));
  EXPECT_FALSE(mgr().LoadAsset<engine::TextAsset>("Ver"));
  // The attempt is logged with its full path before the name is turned down, so the line appears
  // once even though nothing is loaded.
  EXPECT_EQ(log.Count(">>>> 加载Bundle: " + Bundles() + "../outside"), 1u);
  EXPECT_TRUE(log.Has("加载主Bundle出错，资源：Out，主Bundle：../outside", LogLevel::Error));
}
