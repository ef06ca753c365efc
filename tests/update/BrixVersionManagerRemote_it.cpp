// The remote steps against a real HTTP server on 127.0.0.1: version file faults, downloads with
// progress, resumption after a failure, the grace wait, MD5 checks and the forced install.
#include <gtest/gtest.h>

#include "UpdateFixture.h"
#include "support/LogLines.h"
#include "support/TestHttpServer.h"
#include "update/UpdateSettings.h"

namespace brix {
using testing::Content;
using testing::UpdateWatch;
using testsupport::HttpReply;
using testsupport::RunUntilNet;
using testsupport::TestHttpServer;

namespace {
// The texts of the failure boxes have no entry here; the tests expect their bare keys, such as
// update_failed_network_error.
const char* kStaticConfig = R"({"languages":{
  "state_checking_update":{"10":"checking"},
  "state_update_finished":{"10":"finished"},
  "state_checking_res_progress":{"10":"check {0}/{1}"},
  "state_entering_game":{"10":"entering"}},"fallbackLanguage":10})";

// Each test gets its own server and a package holding version 1.2.3. A test publishes content,
// calls Start, runs frames with Until, then looks at the files, the recorded requests and what the
// watch saw.
class Remote : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::device().platform = engine::RuntimePlatform::Android;
    SetAppConfig("Release", "1.2.0");
    engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                            kStaticConfig);
    // The content goes into the package, not the data folder, so a test's first start copies it
    // out before the server's version matters.
    installed.WriteTo(engine::device().StreamingPath());
  }
  void SetAppConfig(const char* channel, const char* version) {
    // Doubled braces are literal ones for Format; {0} to {2} take the channel, the version and the
    // server's address.
    engine::WriteFileAtomic(
        app.packagePath() + "/Resources/AndroidAppConfig.json",
        engine::Format(
            R"({{"ChannelName":"{0}","VERSION":"{1}","GameIdentifier":"Demo","ResRemoteUrl":"{2}"}})",
            channel, version, server.Url("/cdn")));
    // Must follow the write, so that settings read from an earlier file are not kept.
    AppConfig::Reset();
  }
  // Publishes `c` as the newest version on the server.
  void Publish(const Content& c) {
    server.Reply("GET", "/cdn/Demo/Android/version.json",
                 {200, JsonTraits<std::optional<BrixVersionInfo>>::Write(c.Info()), "application/json"});
    // Unchanged bundles are served too, so a request count of zero shows that the updater chose
    // not to ask.
    for (const auto& [name, bytes] : c.files)
      server.Reply("GET", "/cdn/Demo/Android/Versions/" + c.version + "/" + name, {200, bytes});
  }
  void Start() { testing::StartRemoteUpdate(watch, started); }
  bool Until(const std::function<bool()>& done) { return RunUntilNet(app, done); }
  // An update comes to rest in one of three ways: the game is let start, a box is shown, or the
  // player is asked about the download size. Waiting for any of them lets a wrong outcome fail at
  // the checks instead of running on.
  bool Settled() { return started > 0 || !watch.boxes.empty() || watch.asked >= 0; }
  size_t Requests(const std::string& path) {
    // Counts requests for exactly this path, whatever the answer was, so failed and repeated ones
    // are included.
    size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
  std::string Data(const std::string& rel) const { return app.dataPath() + "/" + rel; }
  void FirstBundleHeld(int parallel);

  // Declared before the app, so it is destroyed after it and is still there while the app shuts
  // down.
  TestHttpServer server;
  engine::TestApp app;
  UpdateWatch watch;
  int started = 0;
  Content installed{"1.2.3", {{"Bundles/a", "alpha"}, {"Bundles/b", "bravo"}}};
};
}  // namespace

TEST_F(Remote, NewerVersionDownloadsChangedBundlesWritesTheVersionFileAndChecks) {
  Content next{"1.2.4", {{"Bundles/a", "alpha"}, {"Bundles/b", "bravo-2"}, {"Bundles/c", "charlie"}}};
  Publish(next);
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(watch.boxes.empty());
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/b")), "bravo-2");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/c")), "charlie");
  EXPECT_EQ(Requests("/cdn/Demo/Android/Versions/1.2.4/Bundles/a"), 0u);  // unchanged: not fetched
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.4");
  // Only b and c count towards the total: bravo-2 and charlie have 7 bytes each, which makes 14.
  EXPECT_EQ(watch.lastTotal, 7 + 7);
  EXPECT_EQ(watch.lastNow, 14);
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/version.json")),
            JsonTraits<std::optional<BrixVersionInfo>>::Write(next.Info()));
  EXPECT_FALSE(std::filesystem::exists(Data("Bundles/c.download")));
  // The start callback can come before the watch has received the last queued events, so two more
  // frames run first.
  app.Step(2);
  EXPECT_EQ(watch.ends, 1);
  EXPECT_EQ(watch.states.back(), "entering");
}

// With the first bundle's answer held back, the others arrive meanwhile only when several may
// download at once; either way every bundle is installed in the list's order, the progress ends
// at the total, and the version file comes last.
void Remote::FirstBundleHeld(int parallel) {
  UpdateSettings::parallelDownloads = parallel;
  Content next{"1.2.4", {}};
  for (const char* name : {"Bundles/a", "Bundles/b", "Bundles/c", "Bundles/d", "Bundles/e", "Bundles/f"})
    next.files[name] = std::string("new ") + name;
  Publish(next);
  const std::string prefix = "/cdn/Demo/Android/Versions/1.2.4/Bundles/";
  // The server's answer for the first bundle blocks on this gate until the test opens it, which
  // makes the order of arrival certain without relying on timing.
  testsupport::Gate& held = server.MakeGate();
  // The server's thread answers from its own copy: nothing of this frame is shared with it.
  server.On("GET", prefix + "a",
            [&held, body = next.files.at("Bundles/a")](const testsupport::HttpRequestRecord&) {
              held.Wait();
              return HttpReply{200, body};
            });
  testsupport::LogLines log;
  Start();
  // A request is recorded before it is answered, so it can be seen while its answer is still held.
  ASSERT_TRUE(Until([&] { return Requests(prefix + "a") == 1; }));
  if (parallel == 1) {
    // Thirty frames give a second download ample time to begin, if one were allowed.
    app.Step(30);
    EXPECT_EQ(Requests(prefix + "b"), 0u);
  } else {
    // b to f all came while a was held, and none was installed before it.
    ASSERT_TRUE(Until([&] { return Requests(prefix + "f") == 1; }));
    EXPECT_FALSE(log.HasPrefix(engine::LogLevel::Info, "Bundles/b 更新完成"));
  }
  held.Open();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(started, 1);
  std::vector<std::string> order;
  for (const auto& m : log.At(engine::LogLevel::Info))
    if (m.ends_with(" 更新完成")) order.push_back(m.substr(0, m.find(' ')));
  EXPECT_EQ(order, (std::vector<std::string>{"Bundles/a", "Bundles/b", "Bundles/c", "Bundles/d", "Bundles/e",
                                             "Bundles/f"}));
  for (const auto& [name, bytes] : next.files) EXPECT_EQ(engine::ReadFileText(Data(name)), bytes) << name;
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.4");
  EXPECT_EQ(watch.lastNow, watch.lastTotal);
  // The setting is static and outlives this test, so it is put back for the tests that follow.
  UpdateSettings::parallelDownloads = 4;
}

TEST_F(Remote, OneAtATimeWaitsForEachBundle) { FirstBundleHeld(1); }
TEST_F(Remote, SeveralBundlesDownloadAtOnceAndInstallInTheListsOrder) { FirstBundleHeld(4); }

TEST_F(Remote, VersionFileFaultsShowTheNetworkBoxAndRetryRecovers) {
  struct Case {
    HttpReply reply;
  };
  // Two HTTP errors, a body that is not JSON, and valid JSON whose version cannot be read as a
  // number all have to end in the same box.
  const Case cases[] = {
      {{404, "missing"}}, {{500, "broken"}}, {{200, "{not json"}}, {{200, R"({"version":"x.y.z"})"}}};
  int boxes = 0;
  Start();
  for (const auto& c : cases) {
    server.Reply("GET", "/cdn/Demo/Android/version.json", c.reply);
    // The first fault is met by Start itself; later ones need a press of retry, which must come
    // after the new reply is in place.
    if (boxes > 0) watch.boxAction();
    // Old boxes stay in the list, so the wait is for the count to grow, not for the list to be
    // non-empty.
    ASSERT_TRUE(Until([&] { return static_cast<int>(watch.boxes.size()) > boxes; }));
    ++boxes;
    EXPECT_EQ(watch.boxes.back(), "update_failed_network_error|btn_text_retry");
    EXPECT_EQ(started, 0);
  }
  Publish(installed);  // same version as installed: nothing to download
  watch.boxAction();
  ASSERT_TRUE(Until([&] { return started > 0; }));
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.3");
}

TEST_F(Remote, DroppedDownloadFailsAndTheRetryResumesWithoutFetchingFinishedFiles) {
  Content next{"1.3.0",
               {{"Bundles/a", "alpha-3"}, {"Bundles/b", std::string(64 * 1024, 'b')}, {"Bundles/c", "c"}}};
  Publish(next);
  HttpReply dropping{200, std::string(64 * 1024, 'b')};
  // The connection ends after 1000 of the 65536 promised bytes.
  dropping.dropAfter = 1000;
  server.Reply("GET", "/cdn/Demo/Android/Versions/1.3.0/Bundles/b", dropping);
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0], "update_failed_download_error|btn_text_retry");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha-3");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/b")), "bravo");  // the old file, untouched
  // The stored version file still names 1.2.3 although a is already new. It changes only when the
  // whole update succeeds, so a retry still sees that there is work to do.
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/version.json")),
            JsonTraits<std::optional<BrixVersionInfo>>::Write(installed.Info()));

  server.Reply("GET", "/cdn/Demo/Android/Versions/1.3.0/Bundles/b", {200, std::string(64 * 1024, 'b')});
  watch.boxAction();
  ASSERT_TRUE(Until([&] { return started > 0; }));
  // The counts cover both attempts: one request in total means that the retry did not fetch a
  // finished bundle again.
  EXPECT_EQ(Requests("/cdn/Demo/Android/Versions/1.3.0/Bundles/a"), 1u);
  EXPECT_EQ(Requests("/cdn/Demo/Android/Versions/1.3.0/Bundles/c"), 1u);
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.3.0");
}

TEST_F(Remote, ABundleDamagedOnDiskThatNothingMendsFailsTheCheckAndTheExitButtonQuits) {
  Publish(installed);
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));  // the copy-out is done by now
  // The damage has to come after the copy-out, and the version file stays as it was, so only a
  // check of the content can notice it.
  engine::WriteFileAtomic(Data("Bundles/b"), "damaged");
  // Neither the package's copy nor the server's can stand in for it.
  engine::WriteFileAtomic(engine::device().StreamingPath() + "/Bundles/b", "damaged too");
  server.Reply("GET", "/cdn/Demo/Android/Versions/1.2.3/Bundles/b", {404, "gone"});
  // Destroying the manager's object and running one frame stands for a restart of the game; the
  // next start then works with a fresh manager.
  engine::App::Current().Destroy(BrixVersionManager::Inst()->sceneObject());
  app.Step();
  watch = {};
  // Left at 1 from the first run, this would make Settled true at once and the second run would
  // not be waited for.
  started = 0;
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0], "update_failed_asset_error|btn_text_exit");
  EXPECT_EQ(started, 0);
  watch.boxAction();
  EXPECT_TRUE(engine::device().quitRequested);
}

TEST_F(Remote, ServerMajorAboveTheAppsForcesAnInstallWithoutDownloading) {
  Content next{"2.0.0", {{"Bundles/a", "new"}}};
  Publish(next);
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(started, 1);
  // The server's major 2 is above the app's 1 from 1.2.0. The game is let start with this flag set
  // and the server's version reported, while the files on disk stay those of 1.2.3.
  EXPECT_TRUE(AppConfig::FORCE_UPDATE);
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "2.0.0");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/a")), "alpha");
  EXPECT_EQ(Requests("/cdn/Demo/Android/Versions/2.0.0/Bundles/a"), 0u);
}

TEST_F(Remote, ReviewChannelAsksNoServer) {
  // Replaces the configuration from SetUp; the app version is the same, so the channel alone makes
  // the difference.
  SetAppConfig("TapTapReview", "1.2.0");
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(Remote, AskForUpdateShowsTheSizeAndDownloadsOnlyWhenAccepted) {
  Content next{"1.2.5", {{"Bundles/a", "alpha"}, {"Bundles/b", "bravo-5"}}, true};
  Publish(next);
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  // The size asked about covers changed bundles only: bravo-5 has 7 bytes, and the unchanged a
  // adds nothing.
  EXPECT_EQ(watch.asked, 7);
  EXPECT_EQ(Requests("/cdn/Demo/Android/Versions/1.2.5/Bundles/b"), 0u);
  watch.askAction();
  ASSERT_TRUE(Until([&] { return started > 0; }));
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/b")), "bravo-5");
}

TEST_F(Remote, OfflineDuringASlowDownloadGivesUpAfterTheGraceWait) {
  Content next{"1.2.6", {{"Bundles/a", "alpha"}, {"Bundles/b", std::string(4096, 'z')}}};
  Publish(next);
  auto& gate = server.MakeGate();
  HttpReply slow{200, std::string(4096, 'z')};
  // The server sends 100 of 4096 bytes and then waits at the gate, so the download is under way
  // but cannot finish.
  slow.pauseAfter = 100;
  slow.resume = &gate;
  server.Reply("GET", "/cdn/Demo/Android/Versions/1.2.6/Bundles/b", slow);
  Start();
  ASSERT_TRUE(Until([&] { return Requests("/cdn/Demo/Android/Versions/1.2.6/Bundles/b") > 0; }));
  app.Step(3);
  engine::device().reachability = engine::NetworkReachability::NotReachable;
  // Taken from the engine's clock, which is also read at the end, so the wait is measured in game
  // time.
  const double offlineAt = engine::time().time;
  ASSERT_TRUE(Until([&] { return !watch.boxes.empty(); }));
  const double waited = engine::time().time - offlineAt;
  // Giving up has to take at least 2 seconds, and the upper bound leaves half a second for the
  // frames around it.
  EXPECT_GE(waited, 2.0);
  EXPECT_LT(waited, 2.5);
  EXPECT_EQ(watch.boxes[0], "update_failed_download_error|btn_text_retry");
  EXPECT_EQ(engine::ReadFileText(Data("Bundles/b")), "bravo");
  // Releases the answer still waiting at the gate before the fixture and its server are torn down.
  gate.Open();
}

TEST_F(Remote, ServerNamingPathsOutsideTheDataFolderIsRefused) {
  Content next{"1.2.7", {{"Bundles/a", "alpha"}}};
  BrixVersionInfo info = next.Info();
  // Bundles/a is the same as the installed one, so this entry's name is the one thing that can
  // cause the box.
  info.bundles->push_back({"../../escaped", "00", 3});
  server.Reply("GET", "/cdn/Demo/Android/version.json",
               {200, JsonTraits<std::optional<BrixVersionInfo>>::Write(info)});
  Start();
  ASSERT_TRUE(Until([&] { return Settled(); }));
  // The whole version file is refused, with the same box as for an unreadable one, instead of the
  // single entry being skipped.
  EXPECT_EQ(watch.boxes.back(), "update_failed_network_error|btn_text_retry");
  EXPECT_FALSE(std::filesystem::exists(app.root() + "/escaped"));
}

}  // namespace brix
