// The update process without a content server: copy-out from the package and the check step.
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "support/LogLines.h"
#include "support/TestHttpServer.h"

namespace brix {
using testing::Content;
using testing::UpdateWatch;
namespace fs = std::filesystem;

namespace {
// These wordings are what the tests find in watch.states. "copy {0}/{1}" receives the count before
// the index, so the first of two files reads "copy 2/1".
const char* kStaticConfig = R"({"ResRemoteUrl":"","languages":{
  "state_uncompress_res":{"10":"copying"},
  "state_uncompress_progress":{"10":"copy {0}/{1}"},
  "state_fetching_version":{"10":"fetching"},
  "state_checking_res_progress":{"10":"check {0}/{1}"},
  "state_entering_game":{"10":"entering"}},"fallbackLanguage":10})";

// Each platform reads its app configuration from a resource with a name of its own, so the two
// values have to change together.
struct Platform {
  engine::RuntimePlatform platform;
  const char* configName;
};

// Each test runs once for each platform in the list at the end of the suite. The two differ in how
// the package is read: request by request over several frames on Android, all within one frame on
// iPhone.
class CopyOut : public ::testing::TestWithParam<Platform> {
 protected:
  void SetUp() override {
    engine::device().platform = GetParam().platform;
    Install(app.packagePath());
  }
  static void Install(const std::string& package) {
    engine::WriteFileAtomic(
        package + "/Resources/" + GetParam().configName + ".json",
        R"({"ChannelName":"Release","VERSION":"1.0.0","GameIdentifier":"Demo","ResRemoteUrl":"http://127.0.0.1:1"})");
    engine::WriteFileAtomic(package + "/Resources/BrixConfigs/BrixStaticConfig.json", kStaticConfig);
  }
  // Runs the update until the game may start, returning how often it was let start.
  int Run() {
    AppConfig::Reset();
    // ASSETS_VERSION is static and outlives a single app. Clearing it means that a version seen
    // afterwards was set by this run.
    AppConfig::ASSETS_VERSION.clear();
    // Listening has to begin before StartUpdate(), or the first state lines would be missed.
    watch.Listen();
    int started = 0;
    // FORCE_IGNORE_UPDATE is left as it is here, whereas the test in ContentServer_it.cpp sets it
    // to false before it starts.
    BrixVersionManager::Inst()->StartUpdate("Demo", [&] { ++started; });
    // The result of the wait is dropped. An update that never lets the game start shows only as a
    // return value of 0, so callers that care must compare it with 1.
    testsupport::RunUntilNet(app, [&] { return started > 0; });
    // The extra frames deliver events still in the queue and would also reveal a second call of
    // the start callback.
    app.Step(2);
    return started;
  }
  std::string Data(const std::string& rel) const { return app.dataPath() + "/" + rel; }

  engine::TestApp app;
  UpdateWatch watch;
};

Content Package(const char* version) {
  // The second bundle lies in a subfolder, so copying it also needs that folder to be created.
  return {version, {{"Bundles/a", "alpha"}, {"Bundles/sub/b", "bravo"}}};
}
}  // namespace

TEST_P(CopyOut, FirstRunCopiesEverythingAndStartsTheGameOnce) {
  Package("1.0.5").WriteTo(engine::device().StreamingPath());
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/sub/b")), "bravo");
  EXPECT_TRUE(engine::FileExists(Data("Bundles/version.json")));
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.5");
  EXPECT_EQ(watch.ends, 1);
  if (GetParam().platform == engine::RuntimePlatform::Android) {
    // Request by request over frames; the count comes before the index here. Lines queued in
    // the same frame share one record, so a copy line may show the next one's values.
    // (A request that completes at once lets its successor's line join the same frame.)
    const std::vector<std::string> order{"fetching", "copy 2/1", "copy 2/2", "entering"};
    ASSERT_EQ(watch.states.size(), order.size());
    for (size_t i = 0, at = 0; i < watch.states.size(); ++i) {
      // The search goes on from the last match, so a line may repeat or be skipped but not go
      // back. "fetching", "copy 2/2", "copy 2/2", "entering" moves at through 0, 2, 2, 3 and
      // passes; "copy 2/1" after "copy 2/2" is not found and fails.
      auto it = std::find(order.begin() + static_cast<ptrdiff_t>(at), order.end(), watch.states[i]);
      ASSERT_NE(it, order.end()) << "line " << i << ": " << watch.states[i];
      at = static_cast<size_t>(it - order.begin());
    }
    EXPECT_EQ(watch.states.back(), "entering");
  } else {
    // All in one frame: the queued events share one record and all show the last line written.
    EXPECT_EQ(watch.states, std::vector<std::string>(4, "entering"));
  }
}

// More bundles than are asked for ahead at once: every one is copied, logged and counted in the
// package's order, and the version file comes only with the last.
TEST_P(CopyOut, APackageOfManyBundlesIsCopiedInOrder) {
  Content pkg{"1.0.5", {}};
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("Bundles/g" + std::to_string(i % 3) + (i < 10 ? "/n0" : "/n") + std::to_string(i));
    pkg.files[names.back()] = "bytes of " + names.back();
  }
  std::sort(names.begin(), names.end());  // the package lists them so
  pkg.WriteTo(engine::device().StreamingPath());
  testsupport::LogLines log;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.5");
  std::vector<std::string> copied;
  for (const auto& m : log.At(engine::LogLevel::Info))
    if (m.starts_with("拷贝Bundle， ")) copied.push_back(m.substr(m.rfind(" -> ") + 4));
  ASSERT_EQ(copied.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(copied[i], Data(names[i]));
    EXPECT_EQ(engine::ReadFileText(Data(names[i])), "bytes of " + names[i]);
  }
}

TEST_P(CopyOut, InstalledContentAtLeastAsNewStaysAndNewerPackageWipesTheFolder) {
  Package("1.0.5").WriteTo(app.dataPath());
  // This text no longer fits the md5 in the installed version file. That it is still there after
  // the run shows that equal versions lead to no copying at all.
  engine::WriteFileAtomic(Data("Bundles/a"), "installed");
  engine::WriteFileAtomic(Data("Bundles/only-downloaded"), "x");
  Package("1.0.5").WriteTo(engine::device().StreamingPath());
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "installed");

  // The same manager is started a second time, now with a newer package. 1.0.6 beats 1.0.5, so the
  // folder is emptied before the copy, and even a file that no version lists disappears.
  Package("1.0.6").WriteTo(engine::device().StreamingPath());
  bool again = false;
  BrixVersionManager::Inst()->StartUpdate("Demo", [&] { again = true; });
  testsupport::RunUntilNet(app, [&] { return again; });
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
  EXPECT_FALSE(engine::FileExists(Data("Bundles/only-downloaded")));
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.6");
}

TEST_P(CopyOut, MissingBundleStopsTheCopyAndLeavesNoVersionFile) {
  Content pkg = Package("1.0.5");
  pkg.WriteTo(engine::device().StreamingPath());
  // The package's version file still lists this bundle, so the copy begins as usual and breaks off
  // only when it gets here.
  fs::remove(engine::device().StreamingPath() + "/Bundles/sub/b");
  // An older install makes the package win and the folder be wiped. Bundles/a is then copied
  // before the gap is met, and the absent version file keeps the partial copy from passing for an
  // install.
  Package("1.0.1").WriteTo(app.dataPath());
  Run();
  EXPECT_FALSE(engine::FileExists(Data("Bundles/version.json")));
  // The folder was wiped: on both kinds of platform nothing counts as installed any more.
  EXPECT_FALSE(BrixVersionManager::Inst()->currVersionInfo);
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
  EXPECT_FALSE(engine::FileExists(Data("Bundles/sub/b.copying")));
}

TEST_P(CopyOut, InstalledVersionThatIsNotANumberLetsThePackageWin) {
  Package("1.0.5").WriteTo(engine::device().StreamingPath());
  // A version that cannot be read as numbers cannot be compared with 1.0.5, and it must neither
  // block the start nor keep the old files.
  Content installed{"one.two.three", {{"Bundles/a", "old"}}};
  installed.WriteTo(app.dataPath());
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.5");
}

TEST_P(CopyOut, LeftoversOfAStoppedUpdateAreRemovedAtTheNextStart) {
  Package("1.0.5").WriteTo(engine::device().StreamingPath());
  // Both sides have the same version, so no wipe takes place. The leftovers have to go by a
  // clean-up of their own, which must spare the real bundles beside them.
  Package("1.0.5").WriteTo(app.dataPath());
  const char* leftovers[] = {"Bundles/a.copying",  "Bundles/sub/b.copying",    "Bundles/version.json.tmp77_0",
                             "Bundles/c.download", "Bundles/c.download.entry", "Bundles/d.download"};
  for (const char* f : leftovers) engine::WriteFileAtomic(Data(f), "x");
  EXPECT_EQ(Run(), 1);
  for (const char* f : leftovers) EXPECT_FALSE(fs::exists(Data(f))) << f;
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
}

TEST_P(CopyOut, BundleNamesLeavingTheDataFolderAreRefused) {
  Content pkg{"1.0.5", {{"Bundles/a", "alpha"}}};
  pkg.WriteTo(engine::device().StreamingPath());
  BrixVersionInfo info = pkg.Info();
  // The md5 and the size of 5 are those of "alpha", so the entry is well formed apart from its
  // name. The refusal must also leave no version file behind.
  info.bundles->push_back({"../escaped", info.bundles->front().md5, 5});
  engine::WriteFileAtomic(app.root() + "/escaped", "outside");
  engine::WriteFileAtomic(engine::device().StreamingPath() + "/Bundles/version.json",
                          JsonTraits<std::optional<BrixVersionInfo>>::Write(info));
  Run();
  EXPECT_EQ(engine::ReadFileText(app.root() + "/escaped"), "outside");
  EXPECT_FALSE(engine::FileExists(Data("Bundles/version.json")));
}

INSTANTIATE_TEST_SUITE_P(Platforms, CopyOut,
                         ::testing::Values(Platform{engine::RuntimePlatform::Android, "AndroidAppConfig"},
                                           Platform{engine::RuntimePlatform::IPhonePlayer, "iOSAppConfig"}),
                         [](const auto& info) {
                           // The returned text becomes the last part of the test's name. gtest
                           // accepts letters, digits and underscores here and needs each name to
                           // be unique.
                           return std::string(info.param.platform == engine::RuntimePlatform::Android
                                                  ? "Android"
                                                  : "iPhone");
                         });

// Without the platform's app configuration the manager is still made (the start scene may hold
// it) and says which file is missing; the start-up stops there.
TEST(BrixVersionManager, MissingAppConfigurationIsNamedNotDereferenced) {
  struct Case {
    engine::RuntimePlatform platform;
    const char* line;
  };
  const Case cases[] = {
      {engine::RuntimePlatform::Android,
       "no app configuration: the built-in resource 'Resources/AndroidAppConfig.json' is missing; the game "
       "cannot "
       "start"},
      {engine::RuntimePlatform::LinuxPlayer,
       "no app configuration for the platform LinuxPlayer (only Android and iPhone builds carry one); the "
       "game cannot "
       "start"},
  };
  for (const auto& c : cases) {
    engine::TestApp app;
    engine::device().platform = c.platform;
    AppConfig::Reset();
    // The log is captured before the first Inst() of the round, because the missing configuration
    // is reported while the manager is being made.
    testsupport::LogLines log;
    auto* vm = BrixVersionManager::Inst();
    ASSERT_NE(vm, nullptr);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error, c.line)) << c.line;
    // REMOTE_URL is static, so this also shows that no address from an earlier app is still in it.
    EXPECT_TRUE(BrixVersionManager::REMOTE_URL.empty());
  }
}

}  // namespace brix
