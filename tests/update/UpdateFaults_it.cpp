// What a content server can do wrong, against a real HTTP server on 127.0.0.1: each row sets up
// one fault, runs the update until it stops, and checks which box came and what the data folder
// holds (the installed content untouched, no scratch file left but a resumable download); then
// the server is mended, the box's button pressed, and the update must end installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "UpdateFixture.h"
#include "engine/DeltaPatch.h"
#include "support/LogLines.h"
#include "support/TestHttpServer.h"
#include "update/ContentSignature.h"
#include "update/UpdateSettings.h"
#include "update/VersionFileSignature.h"

namespace brix {
using testing::Content;
using testing::UpdateWatch;
using testsupport::HttpReply;
using testsupport::RunUntilNet;
using testsupport::TestHttpServer;
namespace fs = std::filesystem;

namespace {
const char* kStaticConfig =
    R"({"languages":{"state_entering_game":{"10":"entering"}},"fallbackLanguage":10})";
const char* kNetwork = "update_failed_network_error|btn_text_retry";
const char* kDownload = "update_failed_download_error|btn_text_retry";
const char* kDisk = "update_failed_disk_space|btn_text_retry";
const char* kUnverified = "update_failed_signature_error|btn_text_retry";
const char* kExpired = "update_failed_content_expired|btn_text_retry";

int64_t UtcNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Json(const BrixVersionInfo& v) { return JsonTraits<std::optional<BrixVersionInfo>>::Write(v); }

// One start of the update on its own data folder and server.
struct UpdateRun {
  TestHttpServer server;
  engine::TestApp app;
  UpdateWatch watch;
  int started = 0;
  Content installed{"1.2.3", {{"Bundles/a", "alpha"}, {"Bundles/b", "bravo"}}};
  Content next{"1.2.4", {{"Bundles/a", "alpha"}, {"Bundles/b", std::string(4096, 'n')}}};
  std::string signingKey;                                 // PEM; set with Sign()
  SignatureScope scope{"Demo", "Android", std::nullopt};  // what the server signs for

  UpdateRun() {
    engine::device().platform = engine::RuntimePlatform::Android;
    engine::WriteFileAtomic(
        app.packagePath() + "/Resources/AndroidAppConfig.json",
        R"({"ChannelName":"Release","VERSION":"1.2.0","GameIdentifier":"Demo","ResRemoteUrl":")" +
            server.Url("/cdn") + R"("})");
    engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                            kStaticConfig);
    AppConfig::Reset();
    installed.WriteTo(engine::device().StreamingPath());
    engine::WriteFileAtomic(Data("_data"), "save");
  }
  ~UpdateRun() {
    UpdateSettings::publicKey().clear();
    UpdateSettings::stallSeconds = 30;
    UpdateSettings::minSpeedSeconds = 60;
    UpdateSettings::maxBundleBytes = int64_t{1} << 32;
    UpdateSettings::diskSpaceMargin = 16u << 20;
  }
  std::string Data(const std::string& rel) const { return app.dataPath() + "/" + rel; }
  std::string BundleUrl(const std::string& version, const std::string& name) const {
    return "/cdn/Demo/Android/Versions/" + version + "/" + name;
  }
  // The player is built with a key; the server signs with it from now on.
  void Sign() {
    const ContentKeyPair pair = GenerateContentKeyPair();
    signingKey = pair.privatePem;
    UpdateSettings::publicKey() = pair.publicHex;
  }
  void PublishVersionFile(BrixVersionInfo info, bool sign = true) {
    if (!signingKey.empty() && info.bundles)
      for (auto& b : *info.bundles)
        if (!b.sha256) b.sha256 = Sha256Hex(next.files.at(*b.bundle_name));
    const std::string text = Json(info);
    server.Reply("GET", "/cdn/Demo/Android/version.json", {200, text});
    if (!signingKey.empty() && sign)
      server.Reply("GET", "/cdn/Demo/Android/version.json.sig",
                   {200, SignVersionFile(signingKey, scope, text)});
  }
  void Publish() {
    PublishVersionFile(next.Info());
    for (const auto& [name, bytes] : next.files)
      server.Reply("GET", BundleUrl(next.version, name), {200, bytes});
  }
  // Delta: the new version lists a patch of Bundles/b from the installed bytes, and the server
  // serves `served` for it (the real patch unless a row says otherwise).
  std::string PatchOf(const std::string& from, const std::string& to) const {
    return engine::MakeDeltaPatch(from, to, 9);
  }
  std::string PatchUrl() const {
    return BundleUrl(next.version,
                     "Patches/" + testing::Md5Hex(installed.files.at("Bundles/b")) + "/Bundles/b");
  }
  void PublishPatch(const std::string& listed, std::optional<HttpReply> served = std::nullopt) {
    BrixVersionInfo info = next.Info();
    const std::string& from = installed.files.at("Bundles/b");
    for (auto& b : *info.bundles)
      if (b.bundle_name == "Bundles/b") {
        b.sha256 = Sha256Hex(next.files.at("Bundles/b"));
        b.patches = {{testing::Md5Hex(from), Sha256Hex(from),
                      PatchUrl().substr(BundleUrl(next.version, "").size()),
                      static_cast<int64_t>(listed.size()), Sha256Hex(listed)}};
      }
    PublishVersionFile(info);
    server.Reply("GET", PatchUrl(), served ? *served : HttpReply{200, listed});
  }
  void Start() { testing::StartRemoteUpdate(watch, started); }
  // A dripping server sends one piece each time the test looks, twice a frame.
  testsupport::Drip* drip = nullptr;
  bool Settled() {
    if (drip) drip->Give();
    return started > 0 || !watch.boxes.empty() || watch.asked >= 0;
  }
  // Makes `path` drip a byte a look (after `first` bytes at once), and the player give up below
  // 1 KiB/s over one second.
  void Drip(const std::string& path, const std::string& body, std::optional<size_t> first = std::nullopt) {
    UpdateSettings::minSpeedSeconds = 1;
    drip = &server.MakeDrip();
    HttpReply slow{200, body};
    slow.drip = drip;
    slow.pauseAfter = first;
    server.Reply("GET", path, slow);
  }
  bool UntilSettled() {
    return RunUntilNet(app, [&] { return Settled(); });
  }
  // Scratch files in the bundle folder (downloads, copies, temporary version files).
  std::vector<std::string> Scratch() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(app.dataPath() + "/Bundles")) {
      const std::string n = e.path().filename().string();
      if (n.ends_with(".download") || n.ends_with(".entry") || n.ends_with(".copying") ||
          n.find(".tmp") != n.npos)
        out.push_back(fs::relative(e.path(), app.dataPath()).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  size_t Requests(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }
};

struct Fault {
  const char* name;
  std::function<void(UpdateRun&)> setUp;
  const char* box;                       // none: the update must end installed without one
  std::vector<std::string> scratchLeft;  // what may stay for a resume
  std::string logged = {};               // an error line that says why
  std::string range = "bytes=1000-";     // where the resume starts; "" for anywhere
  // Rows of patched updates: why the patch was given up (none: it was not), and how often the
  // whole bundle and the patch were asked for.
  const char* fallback = nullptr;
  size_t wholeRequests = 0, patchRequests = 0;
};
}  // namespace

TEST(UpdateFaults, EveryFaultEndsInItsBoxWithTheInstallUntouchedAndTheRetryInstalls) {
  const std::string big(4096, 'n');
  std::vector<Fault> faults = {
      {"wrong bytes",
       [&](UpdateRun& r) {
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), {200, std::string(4096, 'x')});
       },
       kDownload,
       {}},
      {"captive portal page",
       [](UpdateRun& r) {
         r.server.Reply(
             "GET", r.BundleUrl("1.2.4", "Bundles/b"),
             {200, "<html><body>Please sign in to the hotel network</body></html>\n", "text/html"});
       },
       kDownload,
       {}},
      {"endless body",
       [](UpdateRun& r) {
         HttpReply endless{200, std::string(1000, 'e')};
         endless.endless = true;
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), endless);
       },
       kDownload,
       {}},
      {"body longer than declared",
       [&](UpdateRun& r) {
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), {200, big + "more"});
       },
       kDownload,
       {}},
      {"body shorter than declared",
       [&](UpdateRun& r) {
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), {200, big.substr(1)});
       },
       kDownload,
       {}},
      {"stall",
       [&](UpdateRun& r) {
         UpdateSettings::stallSeconds = 0.3;
         HttpReply stall{200, big};
         stall.pauseAfter = 1000;
         stall.resume = &r.server.MakeGate();
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), stall);
       },
       kDownload,
       {"Bundles/b.download", "Bundles/b.download.entry"}},
      {"slow drip",  // two bytes a frame: never a stall, far below the floor
       [&](UpdateRun& r) { r.Drip(r.BundleUrl("1.2.4", "Bundles/b"), big, 1000); },
       kDownload,
       {"Bundles/b.download", "Bundles/b.download.entry"},
       "下载太慢(中断下载)",
       ""},
      {"version file drip",
       [](UpdateRun& r) { r.Drip("/cdn/Demo/Android/version.json", Json(r.next.Info())); },
       kNetwork,
       {},
       "下载太慢(中断下载)"},
      {"dropped mid-body",
       [&](UpdateRun& r) {
         HttpReply drop{200, big};
         drop.dropAfter = 1000;
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), drop);
       },
       kDownload,
       {"Bundles/b.download", "Bundles/b.download.entry"}},
      {"bundle 404",
       [](UpdateRun& r) {
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), {404, "missing"});
       },
       kDownload,
       {}},
      {"bundle 500",
       [](UpdateRun& r) {
         r.server.Reply("GET", r.BundleUrl("1.2.4", "Bundles/b"), {500, "broken"});
       },
       kDownload,
       {}},
      {"version file 500",
       [](UpdateRun& r) {
         r.server.Reply("GET", "/cdn/Demo/Android/version.json", {500, "x"});
       },
       kNetwork,
       {}},
      {"endless version file",
       [](UpdateRun& r) {
         HttpReply endless{200, "{\"version\":\"1.2.4\",\"bundles\":[" + std::string(4000, ' ')};
         endless.endless = true;
         r.server.Reply("GET", "/cdn/Demo/Android/version.json", endless);
       },
       kNetwork,
       {}},
      {"no room on the disk",
       [](UpdateRun&) { UpdateSettings::diskSpaceMargin = uint64_t{1} << 62; },
       kDisk,
       {}},
      {"bad signature",
       [](UpdateRun& r) {
         r.Sign();
         r.server.Reply("GET", "/cdn/Demo/Android/version.json.sig",
                        {200, SignVersionFile(r.signingKey, r.scope, "other")});
       },
       kUnverified,
       {}},
      {"signed for another game",
       [](UpdateRun& r) {
         r.Sign();
         r.scope.game = "OtherGame";
         r.PublishVersionFile(r.next.Info());
       },
       kUnverified,
       {},
       "the signature does not match the version file for the game 'Demo' on Android"},
      {"signed for another platform",
       [](UpdateRun& r) {
         r.Sign();
         r.scope.platform = "iOS";
         r.PublishVersionFile(r.next.Info());
       },
       kUnverified,
       {}},
      {"signed in the old way, over the bytes alone",
       [](UpdateRun& r) {
         r.Sign();
         r.server.Reply("GET", "/cdn/Demo/Android/version.json.sig",
                        {200, SignContent(r.signingKey, Json(r.next.Info())) + "\n"});
       },
       kUnverified,
       {}},
      {"signature past its time",
       [](UpdateRun& r) {
         r.Sign();
         r.scope.expiresAt = UtcNow() - 60;
         r.PublishVersionFile(r.next.Info());
       },
       kExpired,
       {},
       "远程 Version 文件的签名已过期, 拒绝使用: 签名有效至 "},
      {"missing signature",
       [](UpdateRun& r) {
         r.Sign();
         r.server.Reply("GET", "/cdn/Demo/Android/version.json.sig", {404, "missing"});
       },
       kUnverified,
       {}},
      {"signed rollback",
       [](UpdateRun& r) {
         r.Sign();
         Content old{"1.2.1", r.installed.files};
         r.PublishVersionFile(old.Info());
       },
       kUnverified,
       {}},
      {"signed file, other bytes",
       [](UpdateRun& r) {
         r.Sign();
         BrixVersionInfo info = r.next.Info();
         for (auto& b : *info.bundles) b.sha256 = Sha256Hex("not " + r.next.files.at(*b.bundle_name));
         r.PublishVersionFile(info);
       },
       kUnverified,
       {}},
  };
  // Version files that are refused as a whole: declared sizes past the cap or past 2^64 together
  // (which would pass the disk-space check and fill the disk), a bundle named twice.
  auto refusedFile = [&](const char* name, const char* why, std::function<void(BrixVersionInfo&)> change) {
    faults.push_back({name,
                      [change](UpdateRun& r) {
                        BrixVersionInfo info = r.next.Info();
                        change(info);
                        r.server.Reply("GET", "/cdn/Demo/Android/version.json", {200, Json(info)});
                      },
                      kNetwork,
                      {},
                      why});
  };
  refusedFile("a size over the cap", "declares 5368709120 bytes, over the cap of 4294967296",
              [](BrixVersionInfo& v) { v.bundles->at(1).size = int64_t{5} << 30; });
  refusedFile("sizes adding past 2^64", "the declared sizes add up past 2^64 bytes", [](BrixVersionInfo& v) {
    UpdateSettings::maxBundleBytes = INT64_MAX;
    for (int i = 0; i < 5; ++i)
      v.bundles->push_back({"Bundles/big" + std::to_string(i), testing::Md5Hex("x"), int64_t{1} << 62});
  });
  refusedFile("one name in two Unicode normalisations",
              "would be one file where case or Unicode normalisation", [](BrixVersionInfo& v) {
                v.bundles->push_back({"Bundles/caf\xc3\xa9", testing::Md5Hex("x"), 1});
                v.bundles->push_back({"Bundles/cafe\xcc\x81", testing::Md5Hex("y"), 1});
              });
  refusedFile("a bundle named twice", "the bundle 'Bundles/b' is listed twice", [](BrixVersionInfo& v) {
    for (int i = 0; i < 1000; ++i) v.bundles->push_back(v.bundles->at(1));
  });
  // Names that would replace the save file, plant a configuration, lock the install out or pass
  // for a scratch file.
  // And names that land on another file, or cannot be made, where case or Unicode normalisation is
  // not told apart, or on Windows ("Bundles/B" beside "Bundles/b", "Bundles/A/x" beside the file
  // "Bundles/a").
  for (const char* bad :
       {"_data", "BrixConfigs/BrixStaticConfig.json", "Bundles/version.json", "Bundles/b.download",
        "Bundles/../_data", "Bundles/sub//x", "Bundles/Version.json", "Bundles/b.DOWNLOAD", "Bundles/B",
        "Bundles/A/x", "Bundles/CON", "Bundles/nul.txt", "Bundles/ui.", "Bundles/ui "})
    faults.push_back({bad,
                      [bad](UpdateRun& r) {
                        BrixVersionInfo info = r.next.Info();
                        info.bundles->push_back({bad, testing::Md5Hex("planted"), 7});
                        r.server.Reply("GET", "/cdn/Demo/Android/version.json", {200, Json(info)});
                        r.server.Reply("GET", r.BundleUrl("1.2.4", bad), {200, "planted"});
                      },
                      kNetwork,
                      {}});
  // Delta: whatever is wrong with a patch, the whole bundle follows once and the update ends
  // installed; a damaged installed copy is no patch's base and downloads the whole bundle.
  auto patched = [](const char* name, std::function<void(UpdateRun&)> setUp, const char* fallback,
                    size_t wholeRequests, size_t patchRequests) {
    return Fault{name,          std::move(setUp), nullptr,       {},           {},
                 "bytes=1000-", fallback,         wholeRequests, patchRequests};
  };
  const Fault patchFaults[] = {
      patched(
          "patch applies",
          [](UpdateRun& r) { r.PublishPatch(r.PatchOf("bravo", r.next.files.at("Bundles/b"))); }, nullptr, 0,
          1),
      patched(
          "signed, patch applies",
          [](UpdateRun& r) {
            r.Sign();
            r.PublishPatch(r.PatchOf("bravo", r.next.files.at("Bundles/b")));
          },
          nullptr, 0, 1),
      patched(
          "patch with flipped bytes",
          [](UpdateRun& r) {
            std::string patch = r.PatchOf("bravo", r.next.files.at("Bundles/b"));
            std::string flipped = patch;
            flipped[flipped.size() / 2] ^= 0x01;
            r.PublishPatch(patch, HttpReply{200, flipped});
          },
          "patch SHA-256", 1, 1),
      patched(
          "patch for another base",
          [](UpdateRun& r) {
            // Made from other bytes than "bravo", which it copies from.
            std::string other(4000, '\0');
            for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<char>(i * 7919 % 251);
            r.PublishPatch(r.PatchOf(other, other + std::string(96, 'n')));
          },
          "does not apply", 1, 1),
      patched(
          "patch bomb", [](UpdateRun& r) { r.PublishPatch(r.PatchOf("bravo", std::string(1u << 20, 'n'))); },
          "more than the 4096 allowed", 1, 1),
      patched(
          "patch missing",
          [](UpdateRun& r) {
            r.PublishPatch(r.PatchOf("bravo", r.next.files.at("Bundles/b")), HttpReply{404, "no"});
          },
          "ProtocolError", 1, 1),
      patched(
          "patch stalled",
          [](UpdateRun& r) {
            UpdateSettings::stallSeconds = 0.3;
            HttpReply stall{200, std::string(3000, 'p')};
            stall.pauseAfter = 1000;
            stall.resume = &r.server.MakeGate();
            r.PublishPatch(std::string(3000, 'p'), stall);
          },
          "stalled", 1, 1),
      patched(
          "damaged installed copy",
          [](UpdateRun& r) {
            r.installed.WriteTo(r.app.dataPath());
            engine::WriteFileAtomic(r.Data("Bundles/b"), "bravX");
            r.PublishPatch(r.PatchOf("bravo", r.next.files.at("Bundles/b")));
          },
          nullptr, 1, 0),
  };
  faults.insert(faults.end(), std::begin(patchFaults), std::end(patchFaults));
  for (const auto& f : faults) {
    SCOPED_TRACE(f.name);
    UpdateRun r;
    testsupport::LogLines log;
    r.Publish();
    f.setUp(r);
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    if (!f.box) {
      EXPECT_TRUE(r.watch.boxes.empty()) << r.watch.boxes.front();
      EXPECT_EQ(r.started, 1);
      EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), big);
      EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.4");
      EXPECT_TRUE(r.Scratch().empty());
      EXPECT_EQ(r.Requests(r.BundleUrl("1.2.4", "Bundles/b")), f.wholeRequests);
      EXPECT_EQ(r.Requests(r.PatchUrl()), f.patchRequests);
      EXPECT_EQ(log.HasPrefix(engine::LogLevel::Warning, "patch for Bundles/b failed"),
                f.fallback != nullptr);
      if (f.fallback) {
        const auto warnings = log.At(engine::LogLevel::Warning);
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
          return w.find(f.fallback) != w.npos;
        })) << f.fallback;
      }
      // The bar ends at what was actually downloaded.
      EXPECT_EQ(r.watch.lastNow, r.watch.lastTotal);
      continue;
    }
    ASSERT_EQ(r.watch.boxes.size(), 1u);
    EXPECT_EQ(r.watch.boxes[0], f.box);
    EXPECT_EQ(r.started, 0);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), "bravo");
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/version.json")), Json(r.installed.Info()));
    EXPECT_EQ(engine::ReadFileText(r.Data("_data")), "save");
    EXPECT_FALSE(fs::exists(r.Data("BrixConfigs")));
    EXPECT_EQ(r.Scratch(), f.scratchLeft) << ::testing::PrintToString(log.At(engine::LogLevel::Error));
    EXPECT_TRUE(log.HasPrefix(engine::LogLevel::Info,
                              "message box: " + std::string(f.box).substr(0, std::string(f.box).find('|'))));
    for (const auto& [level, line] : log.lines)
      EXPECT_LT(line.size(), 1000u) << "a whole body went into the log";
    if (!f.logged.empty()) {
      const auto errors = log.At(engine::LogLevel::Error);
      EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& e) {
        return e.find(f.logged) != std::string::npos;
      })) << f.logged;
    }

    // The server mended: the retry installs the new version.
    const size_t before = r.Requests(r.BundleUrl("1.2.4", "Bundles/b"));
    UpdateSettings::diskSpaceMargin = 16u << 20;
    r.scope = {"Demo", "Android", std::nullopt};
    r.drip = nullptr;
    r.Publish();
    r.watch.boxAction();
    ASSERT_TRUE(RunUntilNet(r.app, [&] { return r.started > 0 || r.watch.boxes.size() > 1; }));
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), big);
    EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.4");
    EXPECT_TRUE(r.Scratch().empty());
    if (!f.scratchLeft.empty()) {
      // The partial download went on where it broke off.
      const auto requests = r.server.requests();
      ASSERT_GT(requests.size(), before);
      if (f.range.empty())
        EXPECT_TRUE(requests.back().Header("Range").starts_with("bytes=")) << requests.back().Header("Range");
      else
        EXPECT_EQ(requests.back().Header("Range"), f.range);
    }
  }
}

// AllowOfflineStart passes over a server that cannot be had, never over a refused signature.
TEST(UpdateFaults, OfflineStartPassesOverAFailedVersionFileButNotARefusedSignature) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused signature" : "version file 500");
    UpdateRun r;
    engine::WriteFileAtomic(
        r.app.packagePath() + "/Resources/AndroidAppConfig.json",
        R"({"ChannelName":"Release","VERSION":"1.2.0","GameIdentifier":"Demo","AllowOfflineStart":true,)"
        R"("ResRemoteUrl":")" +
            r.server.Url("/cdn") + R"("})");
    AppConfig::Reset();
    testsupport::LogLines log;
    r.Publish();
    if (refused) {
      r.Sign();
      r.server.Reply("GET", "/cdn/Demo/Android/version.json.sig",
                     {200, SignVersionFile(r.signingKey, r.scope, "other")});
    } else {
      r.server.Reply("GET", "/cdn/Demo/Android/version.json", {500, "x"});
    }
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    EXPECT_EQ(r.started, refused ? 0 : 1);
    EXPECT_EQ(r.watch.boxes, refused ? std::vector<std::string>{kUnverified} : std::vector<std::string>{});
    EXPECT_EQ(
        log.HasPrefix(engine::LogLevel::Warning, "offline start: the update server could not be reached"),
        !refused);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), "bravo");
    if (!refused) {
      EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.3");
    }
  }
}

TEST(UpdateFaults, ResumeOnlyForTheSameEntry) {
  // A partial download of another version's entry, or without its record, starts over.
  struct Case {
    const char* name;
    bool withRecord;
    bool sameEntry;
    const char* range;
  };
  const Case cases[] = {{"same entry", true, true, "bytes=1000-"},
                        {"other entry", true, false, ""},
                        {"no record", false, true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateRun r;
    r.Publish();
    // The data folder gets the same 1.2.3 as the package, so the copy-out has no reason to wipe
    // the folder and the partial file with it.
    r.installed.WriteTo(r.app.dataPath());
    // Index 1 is Bundles/b, the entry whose partial download is planted below.
    VersionBundleInfo entry = r.next.Info().bundles->at(1);
    // Another md5 stands for a bundle of the same name from another version. Its first bytes must
    // not be joined to the rest of the new file.
    if (!c.sameEntry) entry.md5 = testing::Md5Hex("another version");
    engine::WriteFileAtomic(r.Data("Bundles/b.download"), r.next.files.at("Bundles/b").substr(0, 1000));
    if (c.withRecord) {
      entry.sha256.reset();
      engine::WriteFileAtomic(r.Data("Bundles/b.download.entry"),
                              engine::Format("{0} {1} -", *entry.md5, entry.size));
    }
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), r.next.files.at("Bundles/b"));
    EXPECT_EQ(r.server.requests().back().Header("Range"), c.range);
    EXPECT_TRUE(r.Scratch().empty());
  }
}

TEST(UpdateFaults, APartialPatchResumesOnlyForTheSamePatch) {
  struct Case {
    const char* name;
    bool samePatch;
    size_t kept;  // bytes of the patch left by the earlier run
    size_t patchRequests;
    const char* range;
  };
  const Case cases[] = {{"same patch", true, 10, 1, "bytes=10-"},
                        {"another patch", false, 10, 1, ""},
                        {"whole patch arrived", true, 0, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateRun r;
    r.Publish();
    const std::string patch = r.PatchOf("bravo", r.next.files.at("Bundles/b"));
    r.PublishPatch(patch);
    r.installed.WriteTo(r.app.dataPath());
    engine::WriteFileAtomic(r.Data("Bundles/b.patch.download"), c.kept ? patch.substr(0, c.kept) : patch);
    engine::WriteFileAtomic(
        r.Data("Bundles/b.patch.download.entry"),
        engine::Format("patch {0} {1}", Sha256Hex(c.samePatch ? patch : "other"), patch.size()));
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), r.next.files.at("Bundles/b"));
    EXPECT_EQ(r.Requests(r.BundleUrl("1.2.4", "Bundles/b")), 0u);
    EXPECT_EQ(r.Requests(r.PatchUrl()), c.patchRequests);
    if (c.range) {
      EXPECT_EQ(r.server.requests().back().Header("Range"), c.range);
    }
    EXPECT_TRUE(r.Scratch().empty());
  }
}

// Each downloaded bundle is flushed before it is renamed into place, and the version file names
// the bundles only after their folders are flushed: no power cut leaves a bundle's name on
// bytes that are not on the disk, nor a version file naming them.
TEST(UpdateFaults, EachBundleIsFlushedBeforeItsRenameAndTheFoldersBeforeTheVersionFile) {
  UpdateRun r;
  r.next.files["Bundles/sub/c"] = "charlie";
  r.Publish();
  engine::FileFaults::FailAt(0, false);
  engine::FileFaults::Trace(true);
  r.Start();
  ASSERT_TRUE(r.UntilSettled());
  engine::FileFaults::Trace(false);
  ASSERT_EQ(r.started, 1);
  const auto ops = engine::FileFaults::Traced();
  const size_t none = ops.size();
  // The first operation `op` on `path` from `from` on; `none` when there is none.
  auto first = [&](engine::FileOp op, const std::string& path, size_t from) {
    for (size_t i = from; i < ops.size(); ++i)
      if (ops[i].first == op && ops[i].second == path) return i;
    return none;
  };
  // The update's own steps, after the first start's copy-out.
  const size_t update = first(engine::FileOp::Rename, r.Data("Bundles/version.json"), 0) + 1;
  const size_t versionFile = first(engine::FileOp::Rename, r.Data("Bundles/version.json"), update);
  ASSERT_LT(versionFile, none);
  for (const char* name : {"Bundles/b", "Bundles/sub/c"}) {
    SCOPED_TRACE(name);
    const std::string target = r.Data(name);
    const size_t flushed = first(engine::FileOp::Sync, target + ".download", update);
    const size_t renamed = first(engine::FileOp::Rename, target, update);
    const size_t folder =
        first(engine::FileOp::Sync, std::filesystem::path(target).parent_path().string(), renamed);
    EXPECT_LT(flushed, renamed);
    EXPECT_LT(renamed, versionFile);
    EXPECT_LT(folder, versionFile);
  }
}

// The file operations of a whole update (copy-out, downloads, version file) made to fail one at
// a time, once or as if the process had stopped there: the next start on the same data folder,
// with the server still up, must reach the game with a consistent install and no box. The walk
// runs over a plain update and over one whose changed bundle comes as a patch.
TEST(UpdateFaults, EveryFileOperationMayFailOrStopAndTheNextStartInstalls) {
  auto restart = [](UpdateRun& r) {
    engine::FileFaults::Clear();
    engine::App::Current().Destroy(BrixVersionManager::Inst()->sceneObject());
    r.app.Step();
    r.watch = {};
    r.started = 0;
    r.Start();
    return RunUntilNet(r.app, [&] { return r.Settled(); });
  };
  for (bool patched : {false, true}) {
    SCOPED_TRACE(patched ? "patched" : "whole bundles");
    auto publish = [patched](UpdateRun& r) {
      r.next.files["Bundles/sub/c"] = "charlie";
      r.Publish();
      if (patched) r.PublishPatch(r.PatchOf("bravo", r.next.files.at("Bundles/b")));
    };
    int64_t operations = 0;
    {
      UpdateRun r;
      publish(r);
      engine::FileFaults::FailAt(0, false);
      r.Start();
      ASSERT_TRUE(r.UntilSettled());
      ASSERT_EQ(r.started, 1);
      operations = engine::FileFaults::Count();
      EXPECT_EQ(r.Requests(r.BundleUrl("1.2.4", "Bundles/b")), patched ? 0u : 1u);
    }
    ASSERT_GT(operations, 20);
    for (int64_t n = 1; n <= operations; ++n) {
      for (bool stop : {true, false}) {
        SCOPED_TRACE(engine::Format("operation {0} {1}", n, stop ? "stops" : "fails"));
        UpdateRun r;
        publish(r);
        engine::FileFaults::FailAt(n, stop);
        r.Start();
        ASSERT_TRUE(r.UntilSettled());
        ASSERT_TRUE(restart(r));
        ASSERT_EQ(r.started, 1) << (r.watch.boxes.empty() ? "" : r.watch.boxes[0]);
        EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.2.4");
        auto installed = BrixVersionManager::Inst()->LoadVersionInfo(r.Data("Bundles/version.json"));
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->version, "1.2.4");
        for (const auto& b : *installed->bundles)
          EXPECT_EQ(BrixUtils::GetMD5HashFromFile(r.Data(*b.bundle_name)), b.md5) << *b.bundle_name;
        EXPECT_TRUE(r.Scratch().empty());
      }
    }
  }
}

}  // namespace brix

namespace brix {

// An installed bundle whose bytes differ from the installed version file (a failing disk, the
// bytes of a release that was withdrawn before its version file arrived) is mended before the
// check gives up: from the package when it holds that version, else from the server's folder of
// that version. Only when neither can mend it does the exit box come, and the next start, with
// the server mended, repairs.
TEST(UpdateFaults, ADamagedInstallIsRepairedBeforeTheExitBox) {
  struct Case {
    const char* name;
    bool packageHoldsIt;
    bool serverHoldsIt;
    std::string damage;  // the bytes standing for Bundles/b
  };
  const Case cases[] = {
      {"bit rot, package holds the version", true, false, "bravO"},
      {"bit rot, server holds the version", false, true, "bravO"},
      {"a withdrawn release's bytes", false, true, std::string(4096, 'n')},
      {"the file gone", false, true, ""},
      {"nowhere to mend it from", false, false, "bravO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateRun r;
    r.installed.WriteTo(r.app.dataPath());
    if (c.damage.empty())
      engine::RemoveFile(r.Data("Bundles/b"));
    else
      engine::WriteFileAtomic(r.Data("Bundles/b"), c.damage);
    if (!c.packageHoldsIt) Content{"1.2.2", r.installed.files}.WriteTo(engine::device().StreamingPath());
    // The server's newest version is the installed one: nothing to download.
    r.PublishVersionFile(r.installed.Info());
    if (c.serverHoldsIt)
      for (const auto& [name, bytes] : r.installed.files)
        r.server.Reply("GET", r.BundleUrl("1.2.3", name), {200, bytes});
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    const bool mended = c.packageHoldsIt || c.serverHoldsIt;
    EXPECT_EQ(r.Requests(r.BundleUrl("1.2.3", "Bundles/b")), c.serverHoldsIt ? 1u : mended ? 0u : 1u);
    EXPECT_EQ(r.Requests(r.BundleUrl("1.2.3", "Bundles/a")), 0u);  // only what is damaged
    EXPECT_TRUE(r.Scratch().empty());
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/version.json")), Json(r.installed.Info()));
    if (mended) {
      EXPECT_EQ(r.started, 1);
      EXPECT_TRUE(r.watch.boxes.empty());
      EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), "bravo");
      continue;
    }
    ASSERT_EQ(r.watch.boxes, std::vector<std::string>{"update_failed_asset_error|btn_text_exit"});
    EXPECT_EQ(r.started, 0);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), c.damage);  // nothing unchecked put there
    // The next start, with the server holding the version again.
    for (const auto& [name, bytes] : r.installed.files)
      r.server.Reply("GET", r.BundleUrl("1.2.3", name), {200, bytes});
    engine::App::Current().Destroy(BrixVersionManager::Inst()->sceneObject());
    r.app.Step();
    r.watch = {};
    r.Start();
    ASSERT_TRUE(r.UntilSettled());
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(engine::ReadFileText(r.Data("Bundles/b")), "bravo");
  }
}

}  // namespace brix

namespace brix {

// A bundle name that a URL cannot hold as it is (a space, "#", "%", letters beyond ASCII) is
// fetched by its percent-encoded form and installed under its own name.
TEST(UpdateFaults, NamesAreSentPercentEncoded) {
  UpdateRun r;
  const std::string space = "Bundles/my ui", odd = "Bundles/n#1 50%",
                    wide = "Bundles/\xe7\x95\x8c\xe9\x9d\xa2";
  r.next.files[space] = "spaced";
  r.next.files[odd] = "odd";
  r.next.files[wide] = "wide";
  r.Publish();
  r.Start();
  ASSERT_TRUE(r.UntilSettled());
  ASSERT_EQ(r.started, 1) << (r.watch.boxes.empty() ? "" : r.watch.boxes[0]);
  for (const auto& name : {space, odd, wide}) {
    EXPECT_EQ(engine::ReadFileText(r.Data(name)), r.next.files.at(name)) << name;
    EXPECT_EQ(r.Requests(r.BundleUrl("1.2.4", name)), 1u) << name;
  }
  bool encoded = false;
  for (const auto& q : r.server.requests()) encoded = encoded || q.target.ends_with("/my%20ui");
  EXPECT_TRUE(encoded);
}

}  // namespace brix
