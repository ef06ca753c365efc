// End to end: the brix-player binary on the demo package, as a person runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "engine/Files.h"
#include "player/DataLock.h"
#include "support/BundleFixture.h"
#include "support/NginxServer.h"

namespace {
namespace fs = std::filesystem;

const std::string kBuild = BRIX_BINARY_DIR;
const std::string kPlayer = std::string(BRIX_PROGRAMS_DIR) + "/apps/brix-player";
const std::string kTool = std::string(BRIX_PROGRAMS_DIR) + "/apps/brix-bundle";
const std::string kDemoPackage = kBuild + "/content/demo";
const std::string kDemoSource = std::string(BRIX_SOURCE_DIR) + "/content/demo";
#ifdef BRIX_HAVE_SDL_RENDERER
// Tests that need a picture or a window skip themselves when this is false; the others run the
// same in both builds.
constexpr bool kDraws = true;
#else
constexpr bool kDraws = false;  // a headless build, as the arm64 cross build is
#endif

// What one finished command left behind. A code of -1 means that popen could not start it or that
// the shell did not exit normally; the log stays empty when the output names no log file.
struct RunResult {
  int code = -1;
  std::string out;  // standard output and error together
  std::string log;  // the log file the player named
};

// Single quotes keep the shell from splitting or expanding the text, so paths with spaces work.
// The text itself must not contain a single quote, since nothing here escapes one.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Runs a command line through the shell and waits for its end. The redirection is appended to the
// text, so in "cd x && tool" it applies to the last command only, which is the one whose output
// the tests read.
RunResult Exec(const std::string& cmd) {
  RunResult r;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  // The output is read to its end before pclose; waiting first could hang once the child has
  // filled the pipe and nobody empties it.
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::smatch m;
  // The player prints the path of its log, and the first such line is followed. The pattern stops
  // at white space, so the data folder's path must not contain any.
  if (std::regex_search(r.out, m, std::regex("log file: (\\S+)"))) r.log = engine::ReadFileText(m[1]);
  return r;
}

// Gives each test its own temporary folder, with the player's data folder below it. Starts within
// one test share that data folder, which is how a second start finds what the first one installed;
// a test that wants a first start again removes it.
class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/brix-player-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    // Only the name is set here; the folder is not created, so the first run begins without one.
    data = root + "/data";
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed clean-up there instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The frame count bounds the run, so a player that waits for a press still ends. The console is
  // kept quiet because most checks on such a run read the log file.
  RunResult Play(const std::string& package, int frames = 240, const std::string& player = kPlayer) {
    return Exec(Quote(player) + " --package " + Quote(package) + " --data " + Quote(data) + " --frames " +
                std::to_string(frames) + " --fast --quiet");
  }
  // A copy of the demo package whose files the test may change.
  std::string CopyPackage() {
    std::string p = root + "/package";
    fs::copy(kDemoPackage, p, fs::copy_options::recursive);
    return p;
  }
  static void Replace(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = engine::ReadFileText(file);
    size_t at = text.find(from);
    // A fatal assertion leaves only this helper, not the test that called it: the test is marked
    // as failed but goes on with the file unchanged. Only the first place where the text occurs is
    // replaced below.
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    engine::WriteFileAtomic(file, text);
  }
  // Switches the package's remote update on, against the content server at `url`.
  static void UpdateFrom(const std::string& package, const std::string& url) {
    Replace(package + "/Resources/scenes/Start.scene.json", "\"FORCE_IGNORE_UPDATE\": true",
            "\"FORCE_IGNORE_UPDATE\": false");
    // Only the Android configuration gets the new server, so a run with --platform iphone would
    // keep the one it had.
    Replace(package + "/Resources/AndroidAppConfig.json", "http://127.0.0.1:8080", url);
  }
  std::string root, data;
};

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

TEST_F(Player, FirstStartCopiesTheContentAndRunsTheGameThenASecondStartCopiesNothing) {
  // The data folder does not exist yet, so this start has to copy the bundles out of the package
  // before the game can run.
  RunResult first = Play(kDemoPackage);
  ASSERT_EQ(first.code, 0) << first.out;
  ASSERT_FALSE(first.log.empty()) << first.out;
  EXPECT_TRUE(Has(first.log, "开始解压Bundle"));
  EXPECT_TRUE(Has(first.log, "Version 信息加载成功: 1.0.0"));
  EXPECT_TRUE(Has(first.log, "brix-player: scene Game"));
  EXPECT_TRUE(Has(first.log, "[demo] Main is running; content version 1.0.0"));
  EXPECT_TRUE(Has(first.log, "[demo] frame 120"));  // the per-frame function runs every frame
  EXPECT_TRUE(Has(first.log, "[demo] this is start number 1"));
  EXPECT_FALSE(Has(first.log, "Exception"));
  EXPECT_TRUE(fs::exists(data + "/Bundles/version.json"));
  EXPECT_TRUE(fs::exists(data + "/BrixConfigs/BrixStaticConfig.json"));  // without a login screen too

  // The same package on the same data folder: the versions are equal, and the log must say that
  // nothing needs unpacking instead of announcing a copy.
  RunResult second = Play(kDemoPackage);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_FALSE(Has(second.log, "开始解压Bundle"));
  EXPECT_TRUE(Has(second.log, "包里Bundle版本 <= Persistent Bundle版本，无需解压~"));
  EXPECT_TRUE(Has(second.log, "brix-player: scene Game"));
  EXPECT_TRUE(Has(second.log, "[demo] this is start number 2"));  // the save store kept the count
}

TEST_F(Player, WithLoginTheLoginScreenOpensAndTheGameWaits) {
  std::string package = CopyPackage();
  Replace(package + "/Resources/scenes/Start.scene.json", "\"HAS_LOGIN\": false", "\"HAS_LOGIN\": true");
  // The run ends with status 0 although the Game scene never opens: waiting on the login screen is
  // a normal end, unlike an update box that nobody answers, which ends with 8.
  RunResult r = Play(package);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "BrixStaticConfig.json 已保存到"));  // saved right after the login screen opened
  EXPECT_FALSE(Has(r.log, "brix-player: scene Game"));
  EXPECT_FALSE(Has(r.log, "Exception"));
}

TEST_F(Player, RemoteUpdateInstallsTheServersNewerContent) {
  ASSERT_TRUE(testsupport::NginxServer::Available());
  // A newer version of the demo, built and published to the server's folder.
  std::string source = root + "/source";
  fs::copy(kDemoSource, source, fs::copy_options::recursive);
  // The server's version has to be higher than the 1.0.0 in the package, or there would be nothing
  // to update to. The line appended to Main.lua then shows which of the two scripts ran.
  Replace(source + "/content.json", "\"version\": \"1.0.0\"", "\"version\": \"1.0.1\"");
  std::ofstream(source + "/LuaScripts/Main.lua", std::ios::app)
      << "\nEngine.Log.Info(\"content 1.0.1 is here\")\n";
  std::string cdn = root + "/cdn";
  RunResult built = Exec(Quote(kTool) + " build " + Quote(source) + " " + Quote(root + "/built"));
  ASSERT_EQ(built.code, 0) << built.out;
  RunResult published =
      Exec(Quote(kTool) + " publish " + Quote(root + "/built") + " " + Quote(cdn) + " --game BrixDemo");
  ASSERT_EQ(published.code, 0) << published.out;
  // The server runs as long as this object lives, so it is declared in the test's own scope and
  // outlasts the player's run below.
  testsupport::NginxServer nginx(cdn);

  // The package keeps its 1.0.0 content; only its scene and its configuration are changed, so
  // whatever says 1.0.1 in the log must have come from the server.
  std::string package = CopyPackage();
  UpdateFrom(package, nginx.Url(""));
  RunResult r = Play(package, 600);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "这次需要热更新"));
  EXPECT_TRUE(Has(r.log, "本地Bundle文件检完全正确"));
  EXPECT_TRUE(Has(r.log, "Version 信息加载成功: 1.0.1"));
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game"));
  EXPECT_TRUE(Has(r.log, "content 1.0.1 is here"));  // the downloaded Main is the one that runs
  EXPECT_TRUE(Has(r.log, "[demo] Main is running; content version 1.0.1"));
}

// The CMake option a studio builds its player with: a key that is not 64 hex digits stops the
// configuration with a message that says what is wanted.
TEST_F(Player, TheSigningKeyOptionRefusesAKeyThatIsNot64HexDigits) {
  // The first key has the wrong length; the second has the right one, 64 characters, but ends in a
  // letter that is no hex digit. Together they show that both length and alphabet are checked.
  for (const std::string& key : {std::string("12ab"), std::string(63, 'a') + "g"}) {
    SCOPED_TRACE(key);
    RunResult r =
        Exec(Quote(BRIX_CMAKE_COMMAND) + " -S " + Quote(BRIX_SOURCE_DIR) + " -B " + Quote(root + "/badkey") +
             " -G " + Quote(BRIX_CMAKE_GENERATOR) + " -DCMAKE_C_COMPILER=" + Quote(BRIX_C_COMPILER) +
             " -DCMAKE_CXX_COMPILER=" + Quote(BRIX_CXX_COMPILER) +
             " -DBRIX_BENCH=OFF -DBRIX_CONTENT_PUBLIC_KEY=" + key);
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "BRIX_CONTENT_PUBLIC_KEY must be empty or the 64 hex digits")) << r.out;
  }
}

// A player configured with -DBRIX_CONTENT_PUBLIC_KEY=<keygen's public key> and built by CMake,
// against content published with "publish --sign" on nginx: it installs what the key signed and
// refuses, with the signature box and the reason in the log, content signed with another key, a
// bundle changed on the server, and an older signed version played back.
TEST_F(Player, APlayerBuiltWithASigningKeyInstallsOnlyContentSignedWithIt) {
#ifdef BRIX_CROSSCOMPILING
  // The player of its own build would be a program of the target, which this machine runs only
  // through the emulator the suite's own programs go through; the signed flow itself is in the
  // update's fault table, which runs here too.
  GTEST_SKIP() << "a cross build does not build a second player";
#endif
  ASSERT_TRUE(testsupport::NginxServer::Available());
  auto keygen = [&](const std::string& name) {
    // In the current folder, as the guide shows it.
    RunResult k = Exec("cd " + Quote(root) + " && " + Quote(kTool) + " keygen " + Quote(name));
    EXPECT_EQ(k.code, 0) << k.out;
    // The first 64 characters of the .pub file are the key in hex; the cut drops whatever follows
    // them, such as a line end.
    return engine::ReadFileText(root + "/" + name + ".pub").substr(0, 64);
  };
  const std::string publicKey = keygen("studio.key");
  // Only the private file of this second pair is used, to sign content that the player under test
  // must refuse.
  keygen("other.key");

  // The player of its own build folder, kept between runs so that only the key's file is rebuilt.
  const std::string build = kBuild + "/signed-player";
  // The keys are made anew in each run, so the folder is configured each time with the current
  // public key, even when an earlier run has already built a player there.
  std::string configure =
      Quote(BRIX_CMAKE_COMMAND) + " -S " + Quote(BRIX_SOURCE_DIR) + " -B " + Quote(build) + " -G " +
      Quote(BRIX_CMAKE_GENERATOR) + " -DCMAKE_BUILD_TYPE=None -DBRIX_BENCH=OFF" +
      " -DCMAKE_C_COMPILER=" + Quote(BRIX_C_COMPILER) + " -DCMAKE_CXX_COMPILER=" + Quote(BRIX_CXX_COMPILER) +
      " -DBRIX_CONTENT_PUBLIC_KEY=" + publicKey;
  // Without a compiler launcher the two options are left out, so no empty launcher is set in the
  // second build.
  if (!std::string(BRIX_CXX_LAUNCHER).empty())
    configure += " -DCMAKE_C_COMPILER_LAUNCHER=" + Quote(BRIX_CXX_LAUNCHER) +
                 " -DCMAKE_CXX_COMPILER_LAUNCHER=" + Quote(BRIX_CXX_LAUNCHER);
  RunResult configured = Exec(configure);
  ASSERT_EQ(configured.code, 0) << configured.out;
  RunResult compiled =
      Exec(Quote(BRIX_CMAKE_COMMAND) + " --build " + Quote(build) + " --target brix-player -j 4");
  ASSERT_EQ(compiled.code, 0) << compiled.out;
  const std::string player = build + "/apps/brix-player";

  // Versions 1.0.1 and 1.0.2 of the demo; the package holds 1.0.0.
  const std::string source = root + "/source";
  fs::copy(kDemoSource, source, fs::copy_options::recursive);
  // Follows what content.json says at the moment, because Replace needs the exact old text: 1.0.0
  // becomes 1.0.1 in the first round, and 1.0.1 becomes 1.0.2 in the second. The source is not
  // reset in between, so the 1.0.2 script logs both lines.
  std::string version = "1.0.0";
  for (const char* next : {"1.0.1", "1.0.2"}) {
    Replace(source + "/content.json", "\"version\": \"" + version + "\"",
            std::string("\"version\": \"") + next + "\"");
    version = next;
    std::ofstream(source + "/LuaScripts/Main.lua", std::ios::app)
        << "\nEngine.Log.Info(\"signed content " << next << " is here\")\n";
    RunResult b = Exec(Quote(kTool) + " build " + Quote(source) + " " + Quote(root + "/" + next));
    ASSERT_EQ(b.code, 0) << b.out;
  }
  const std::string cdn = root + "/cdn", served = cdn + "/BrixDemo/Android";
  // The key is named by its file below the test's folder. The assertion inside ends only this
  // lambda, so a failed publish marks the test as failed but does not stop it.
  auto publish = [&](const std::string& built, const std::string& to, const std::string& key) {
    RunResult p = Exec(Quote(kTool) + " publish " + Quote(built) + " " + Quote(to) +
                       " --game BrixDemo --sign " + Quote(root + "/" + key));
    ASSERT_EQ(p.code, 0) << p.out;
  };
  // The server is started before the first publish here, so its folder has to be made by hand.
  fs::create_directories(cdn);
  testsupport::NginxServer nginx(cdn);
  std::string package = CopyPackage();
  UpdateFrom(package, nginx.Url(""));
  // Reads the version from the data folder, that is, what is really installed, whatever the log
  // says.
  auto installed = [&] {
    return nlohmann::json::parse(engine::ReadFileText(data + "/Bundles/version.json"))["version"];
  };

  // The accepted update comes first: it leaves 1.0.1 installed, the version that the refusals
  // below must not change and that makes 1.0.0 count as older.
  publish(root + "/1.0.1", cdn, "studio.key");
  RunResult good = Play(package, 600, player);
  ASSERT_EQ(good.code, 0) << good.out;
  EXPECT_TRUE(Has(good.log, "signed content 1.0.1 is here")) << good.log;
  EXPECT_EQ(installed(), "1.0.1");

  // The older signed version, published aside, is what a replay serves.
  publish(package, root + "/old", "studio.key");
  struct Case {
    const char* name;
    std::function<void()> serve;
    const char* why;  // the log's reason
  };
  // The cases run in this order on the same server folder and the same data folder. None of them
  // may install anything, so each one starts from 1.0.1 again.
  const Case cases[] = {
      {"signed with another key", [&] { publish(root + "/1.0.2", cdn, "other.key"); },
       "远程 Version 文件签名无效, 拒绝使用: the signature does not match the version file"},
      {"a bundle changed on the server",
       [&] {
         // Publishes 1.0.2 again, now under the right key, so the signature holds and only the
         // changed bundle is left to refuse.
         publish(root + "/1.0.2", cdn, "studio.key");
         std::string lua = engine::ReadFileText(served + "/Versions/1.0.2/Bundles/lua");
         // Flipping one bit of the last byte leaves the size right, so the size check passes and a
         // digest has to find the change.
         lua.back() ^= 1;  // the same size, other bytes
         engine::WriteFileAtomic(served + "/Versions/1.0.2/Bundles/lua", lua);
         // Without its patch the player falls back to the whole bundle, the one changed.
         fs::remove_all(served + "/Versions/1.0.2/Patches");
       },
       "Bundles/lua 校验失败, 删除下载"},
      {"an older signed version played back",
       [&] {
         // The version file and its signature are copied as a pair, so the signature itself is
         // valid for this game and platform. What refuses it is the comparison with the installed
         // version, 1.0.0 against 1.0.1.
         for (const char* f : {"version.json", "version.json.sig"})
           fs::copy_file(root + "/old/BrixDemo/Android/" + f, served + "/" + f,
                         fs::copy_options::overwrite_existing);
       },
       "远程 Version 文件比本地旧, 拒绝回退: 1.0.0 < 1.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve();
    RunResult r = Play(package, 600, player);
    // The box waits for a press that never comes, so the run uses up its 600 frames and ends with
    // the status for a game that did not start.
    EXPECT_EQ(r.code, 8) << r.out;  // the game never started
    EXPECT_TRUE(Has(r.log, "message box: update_failed_signature_error (button btn_text_retry)")) << r.log;
    EXPECT_TRUE(Has(r.log, c.why)) << r.log;
    EXPECT_FALSE(Has(r.log, "brix-player: scene Game"));
    EXPECT_EQ(installed(), "1.0.1");
  }
  // The box's text is the shell's own, in the demo's configuration.
  EXPECT_TRUE(Has(engine::ReadFileText(package + "/Resources/BrixConfigs/BrixStaticConfig.json"),
                  "The update's signature did not verify"));
}

// A text fix shipped as a content update to a game without a login screen: the update keeps the
// downloaded static configuration, and its texts show from the next start on.
TEST_F(Player, AChangedTextShipsAsAContentUpdateAndShowsFromTheNextStart) {
  ASSERT_TRUE(testsupport::NginxServer::Available());
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  // Prints the title as the script sees it, so the log tells which static configuration a start
  // used.
  std::ofstream(game + "/LuaScripts/Main.lua", std::ios::app)
      << "\nprint(\"title: \" .. text(\"game_title\"))\n";
  RunResult built = Exec(Quote(kTool) + " build " + Quote(game) + " " + Quote(root + "/v1"));
  ASSERT_EQ(built.code, 0) << built.out;
  // Both packages are built from one folder, the first before these edits and the second after
  // them, so they differ only in the version and the title.
  Replace(game + "/content.json", "\"version\": \"1.0.0\"", "\"version\": \"1.0.1\"");
  Replace(game + "/BrixConfigs/BrixStaticConfig.json", "\"My Game\"", "\"My Fixed Game\"");
  built = Exec(Quote(kTool) + " build " + Quote(game) + " " + Quote(root + "/v2"));
  ASSERT_EQ(built.code, 0) << built.out;
  RunResult published =
      Exec(Quote(kTool) + " publish " + Quote(root + "/v2") + " " + Quote(root + "/cdn") + " --game mygame");
  ASSERT_EQ(published.code, 0) << published.out;
  testsupport::NginxServer nginx(root + "/cdn");

  // The first package is changed in place, since nothing else in this test needs it as it was
  // built.
  const std::string package = root + "/v1";
  UpdateFrom(package, nginx.Url(""));
  RunResult first = Play(package, 600);
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(Has(first.log, "Version 信息加载成功: 1.0.1"));
  EXPECT_TRUE(Has(first.log, "BrixStaticConfig.json 已保存到"));
  EXPECT_TRUE(Has(first.log, "title: My Game")) << first.log;  // this start keeps the texts it began with
  EXPECT_FALSE(Has(first.log, "title: My Fixed Game"));
  // The new title is already on disk although the run above still logged the old one: the file is
  // saved during that start and read by the next.
  EXPECT_TRUE(Has(engine::ReadFileText(data + "/BrixConfigs/BrixStaticConfig.json"), "My Fixed Game"));

  // The same package and data folder again. The title can only come from the saved configuration,
  // since the package still carries the old one.
  RunResult second = Play(package);
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_TRUE(Has(second.log, "BrixStaticConfig.json 已加载1"));
  EXPECT_TRUE(Has(second.log, "title: My Fixed Game")) << second.log;
}

// With the server out of reach, the retry box waits by default; AllowOfflineStart starts the
// installed content when every bundle checks out, and a damaged bundle still brings the box.
TEST_F(Player, OfflineTheInstalledGameStartsOnlyWhenAllowedAndIntact) {
  std::string package = CopyPackage();
  // Nothing is expected to listen on port 1 of the local machine, so a connection is refused at
  // once and the test does not have to sit through a time-out.
  UpdateFrom(package, "http://127.0.0.1:1");
  const char* kBox = "message box: update_failed_network_error (button btn_text_retry)";
  const char* kOffline =
      "offline start: the update server could not be reached; starting the installed content 1.0.0";

  RunResult waits = Play(package);
  EXPECT_EQ(waits.code, 8) << waits.out;
  EXPECT_TRUE(Has(waits.log, kBox));
  EXPECT_FALSE(Has(waits.log, "offline start"));

  // Only this setting changes between the two runs; package, server and data folder stay as they
  // were, so the different outcome is due to it alone.
  Replace(package + "/Resources/AndroidAppConfig.json", "\"AllowOfflineStart\":false",
          "\"AllowOfflineStart\":true");
  RunResult starts = Play(package);
  ASSERT_EQ(starts.code, 0) << starts.out;
  EXPECT_TRUE(Has(starts.log, kOffline)) << starts.log;
  EXPECT_TRUE(Has(starts.log, "本地Bundle文件检完全正确"));
  EXPECT_TRUE(Has(starts.log, "[demo] Main is running; content version 1.0.0"));
  EXPECT_FALSE(Has(starts.log, kBox));

  // One extra byte makes the file's size and digest differ from its entry. The package's version
  // is the installed one, so the bundle is not simply copied out again, and the check has to
  // refuse the offline start.
  std::ofstream(data + "/Bundles/lua", std::ios::app) << "x";
  RunResult damaged = Play(package);
  EXPECT_EQ(damaged.code, 8) << damaged.out;
  EXPECT_TRUE(Has(damaged.log, "offline start: the installed content is incomplete or damaged"));
  EXPECT_TRUE(Has(damaged.log, kBox));
  EXPECT_FALSE(Has(damaged.log, "brix-player: scene Game"));
}

TEST_F(Player, MissingOrBrokenPackageEndsWithAClearMessage) {
  RunResult missing = Play(root + "/nowhere");
  EXPECT_NE(missing.code, 0);
  EXPECT_TRUE(Has(missing.out, "does not exist")) << missing.out;

  std::string package = CopyPackage();
  // The package folder is there but its start scene is not, a different message from the one for a
  // folder that does not exist.
  fs::remove(package + "/Resources/scenes/Start.scene.json");
  RunResult broken = Play(package);
  EXPECT_NE(broken.code, 0);
  EXPECT_TRUE(Has(broken.out, "no start scene")) << broken.out;

  // A bad command line has a status of its own, 2, which the other tests on options expect as
  // well.
  RunResult bad = Exec(Quote(kPlayer) + " --frames many");
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(Has(bad.out, "--frames wants a count")) << bad.out;
}

// {"name": "L", "children": [{"name": "L", "children": [...]}]}, `depth` objects deep.
std::string NestedObjects(size_t depth) {
  std::string open, close;
  for (size_t i = 0; i < depth; ++i) {
    // The innermost object has no children, so only the others add a closing pair. Depth 2 gives
    // one opened object, the plain one inside it and a single "]}". Building the text in a loop
    // keeps 30 000 levels from costing the test any stack of its own.
    open += i + 1 < depth ? R"({"name": "L", "children": [)" : R"({"name": "L"})";
    if (i + 1 < depth) close += "]}";
  }
  return open + close;
}

// Replaces a content bundle of a package and gives version.json its new MD5 and size, so the
// update's check lets the game start with it.
void PutBundle(const std::string& package, const std::string& name, const std::string& bytes) {
  const std::string dir = package + "/data/Bundles/";
  engine::WriteFileAtomic(dir + name, bytes);
  // md5sum prints the digest first and the path after it, so the first 32 characters are the
  // digest.
  std::string md5 = Exec("md5sum " + Quote(dir + name)).out.substr(0, 32);
  auto version = nlohmann::json::parse(engine::ReadFileText(dir + "version.json"));
  // The version file lists a bundle with its folder, "Bundles/lua" for the name "lua". A name that
  // is not listed changes no entry, and the game would then be refused for the wrong reason.
  for (auto& b : version["bundles"])
    if (b["bundle_name"] == "Bundles/" + name) {
      b["md5"] = md5;
      b["size"] = bytes.size();
    }
  engine::WriteFileAtomic(dir + "version.json", version.dump());
}

// Content shaped to harm: the player and the content tool end with an error that says what is
// wrong, and neither crashes.
TEST_F(Player, HostileContentEndsInAClearErrorNotACrash) {
  // Each case damages a fresh copy of the package in one way and gives the text that the error
  // must contain, so ending for some other reason does not count.
  struct Case {
    const char* what;
    std::function<void(const std::string& package)> craft;
    std::string mention;
  } cases[] = {
      {"a start scene 30 000 objects deep",
       [](const std::string& p) {
         engine::WriteFileAtomic(p + "/Resources/scenes/Start.scene.json",
                                 R"({"objects": [)" + NestedObjects(30000) + "]}");
       },
       "objects nest deeper than 256 levels"},
      {"a float of 1e39 in a template",
       [](const std::string& p) {
         // The largest float is about 3.4e38, so 1e39 is a valid JSON number that does not fit the
         // colour's field.
         Replace(p + "/Resources/LoadingCanvas.template.json", "[0, 0, 0, 0.8]", "[0, 0, 0, 1e39]");
       },
       "1e+39 is outside the range of a float"},
      {"a manifest with a dependency chain of 200 000 bundles",
       [](const std::string& p) {
         nlohmann::json bundles;
         // Each bundle needs the next one: b0 needs b1, b1 needs b2, and so on to b200000, so
         // following the needs from b0 means 200 000 steps in a single line.
         for (int i = 0; i < 200000; ++i) bundles["b" + std::to_string(i)] = {"b" + std::to_string(i + 1)};
         const std::string file = p + "/Android.tmp";
         brixtest::WriteTestBundle(
             file, "Android",
             {{"BundleManifest", "BundleManifest", nlohmann::json{{"bundles", bundles}}.dump(),
               "BundleManifest.manifest.json"}});
         PutBundle(p, "Android", engine::ReadFileText(file));
       },
       "needs form a chain of more than 1000 bundles"},
      {"a script entry that claims 2 GiB",
       [](const std::string& p) {
         std::string lua = engine::ReadFileText(p + "/data/Bundles/lua");
         // 0x80000000 is 2147483648, the number that the expected message repeats. The bundle's
         // digest is entered in version.json afterwards, so the update's check passes and the
         // reader of the entry has to object.
         brixtest::SetClaimedSize(lua, "LuaScripts/Main.lua", 0x80000000u);
         PutBundle(p, "lua", lua);
       },
       "entry 'LuaScripts/Main.lua' gives its size as 2147483648 bytes"},
  };
  for (const auto& c : cases) {
    // Package and data both go, so no case meets the damage or the installed bundles of the one
    // before it.
    fs::remove_all(root + "/package");
    fs::remove_all(data);
    const std::string package = CopyPackage();
    c.craft(package);
    // Written out instead of using Play, which adds --quiet: the message is looked for in the
    // console output here, not in the log file.
    RunResult r = Exec(Quote(kPlayer) + " --package " + Quote(package) + " --data " + Quote(data) +
                       " --frames 120 --fast");
    EXPECT_NE(r.code, -1) << c.what << " crashed the player:\n" << r.out.substr(0, 4000);
    EXPECT_TRUE(Has(r.out, c.mention)) << c.what << ":\n" << r.out.substr(0, 4000);
  }

  // The content tool refuses the same content before it reaches a bundle.
  const std::string source = root + "/source";
  fs::copy(kDemoSource, source, fs::copy_options::recursive);
  const std::string hello = source + "/UI/Hello.template.json";
  // The same two faults as above, now in a source folder. The tool has to name the template as
  // well as the fault, so an author knows which file to open.
  const struct {
    std::string text, mention;
  } templates[] = {
      {NestedObjects(30000), "objects nest deeper than 256 levels"},
      {R"({"name": "Hello", "components": [{"type": "Image", "color": [1, 1, 1, 1e39]}]})",
       "field 'Image.color': 1e+39 is outside the range of a float"},
  };
  for (const auto& t : templates) {
    engine::WriteFileAtomic(hello, t.text);
    RunResult r = Exec(Quote(kTool) + " build " + Quote(source) + " " + Quote(root + "/out"));
    EXPECT_EQ(r.code, 1) << r.out.substr(0, 4000);
    EXPECT_TRUE(Has(r.out, "'UI/Hello.template.json'") && Has(r.out, t.mention)) << r.out.substr(0, 4000);
  }
  // The claimed size is checked on a plain listing too, not only when the player loads an entry.
  std::string index = engine::ReadFileText(kDemoPackage + "/data/Bundles/bundleindex");
  brixtest::SetClaimedSize(index, "bundle.json", 0x80000000u);
  engine::WriteFileAtomic(root + "/bundleindex", index);
  RunResult ls = Exec(Quote(kTool) + " ls " + Quote(root + "/bundleindex"));
  EXPECT_EQ(ls.code, 1);
  EXPECT_TRUE(Has(ls.out, "entry 'bundle.json' gives its size as 2147483648 bytes")) << ls.out;
}

TEST_F(Player, EachFatalStartUpFaultGivesOneLineNamingTheFileAndItsOwnStatus) {
  // One row for each fault: how to damage a fresh package, further options for the command line,
  // the expected exit status and the texts the output must contain. A new status needs a row here
  // and a line in --help, which is checked for each row.
  struct Case {
    const char* name;
    std::function<void(const std::string& package)> change;
    std::string args;
    int code;
    std::vector<std::string> says;
  } cases[] = {
      {"no app configuration",
       [](const std::string& p) { fs::remove(p + "/Resources/AndroidAppConfig.json"); },
       "",
       4,
       {"Resources/AndroidAppConfig.json' is missing", "brix-bundle new"}},
      {"a platform without one", [](const std::string&) {}, "--platform linux", 4, {"--platform android"}},
      {"app configuration not JSON",
       [](const std::string& p) { engine::WriteFileAtomic(p + "/Resources/AndroidAppConfig.json", "{oops"); },
       "",
       5,
       {"Resources/AndroidAppConfig.json' is not a valid app configuration"}},
      {"a key of the wrong type",
       [](const std::string& p) {
         // This file belongs to the iPhone platform, so the row also passes --platform iphone;
         // without it the player would read the Android file and start normally.
         engine::WriteFileAtomic(p + "/Resources/iOSAppConfig.json", R"({"NativePrivacy": "yes"})");
       },
       "--platform iphone",
       5,
       {"iOSAppConfig.json", "NativePrivacy"}},
      {"no Game scene",
       [](const std::string& p) { fs::remove(p + "/Resources/scenes/Game.scene.json"); },
       "",
       6,
       {"Resources/scenes/Game.scene.json' is missing", "BrixLuaEngine"}},
      {"a Lua error in Main",
       [](const std::string& p) {
         // The package's lua bundle, rebuilt from a source whose Main fails at once.
         const std::string src = p + "-src";
         // The source and its build go beside the package, not into it, so only the finished data
         // folder ends up in what the player is given.
         fs::copy(kDemoSource, src, fs::copy_options::recursive);
         // The nil value is indexed on the second line of this script, which is where the "Main:2"
         // in the expected text comes from.
         engine::WriteFileAtomic(src + "/LuaScripts/Main.lua", "local x = nil\nprint(x.y)\n");
         ASSERT_EQ(Exec(Quote(kTool) + " build " + Quote(src) + " " + Quote(src + "-out")).code, 0);
         fs::remove_all(p + "/data");
         fs::copy(src + "-out/data", p + "/data", fs::copy_options::recursive);
       },
       "",
       7,
       {"LuaScripts/Main.lua failed", "Main:2: attempt to index a nil value"}},
      {"an update box nobody answers",
       [](const std::string& p) {
         // Remote updates on, and no server: the network error's retry box waits for a press.
         Replace(p + "/Resources/scenes/Start.scene.json", "\"FORCE_IGNORE_UPDATE\": true",
                 "\"FORCE_IGNORE_UPDATE\": false");
         // Port 1 again, so the update fails on the connection at once and its retry box stays
         // open until the frames run out.
         Replace(p + "/Resources/AndroidAppConfig.json", "http://127.0.0.1:8080", "http://127.0.0.1:1");
       },
       "",
       8,
       {"the game never started"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(root + "/package");
    fs::remove_all(data);
    std::string package = CopyPackage();
    c.change(package);
    // At the error level the console leaves out ordinary messages, so the texts looked for have to
    // come through as errors.
    RunResult r = Exec(Quote(kPlayer) + " --package " + Quote(package) + " --data " + Quote(data) +
                       " --frames 120 --fast --log-level error " + c.args);
    EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
    for (const auto& s : c.says) EXPECT_TRUE(Has(r.out, s)) << c.name << ": " << s << "\n" << r.out;
    // --help says what each status means.
    EXPECT_TRUE(std::regex_search(Exec(Quote(kPlayer) + " --help").out,
                                  std::regex("\n +" + std::to_string(c.code) + "  \\S")))
        << c.code;
  }
}

TEST_F(Player, TheGeneratedSmallestGameBuildsAndRuns) {
  const std::string game = root + "/mygame";
  RunResult made = Exec(Quote(kTool) + " new " + Quote(game));
  ASSERT_EQ(made.code, 0) << made.out;
  // A source folder as --package: built into the cache, installed, run.
  RunResult r = Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " +
                     Quote(game) + " --data " + Quote(data) + " --frames 120 --fast --headless");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game")) << r.log;
  EXPECT_TRUE(Has(r.log, "the game is running; taps so far: 0")) << r.log;  // Lua's print reaches the log
  EXPECT_FALSE(Has(r.log, "Exception")) << r.log;
  EXPECT_FALSE(Has(r.out, "[Error]")) << r.out;
  EXPECT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 1);  // never over an existing game
}

TEST_F(Player, TheToolWarnsOfACanvasThatDoesNotScaleWithTheScreenAndBuildsIt) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  // The untouched game must build without a warning first; only then does the later warning prove
  // anything about the removed component.
  RunResult clean = Exec(Quote(kTool) + " build " + Quote(game) + " " + Quote(root + "/out"));
  ASSERT_EQ(clean.code, 0) << clean.out;
  EXPECT_FALSE(Has(clean.out, "warning")) << clean.out;  // every canvas `new` writes scales

  const std::string screen = game + "/UI/Main.template.json";
  std::string text = engine::ReadFileText(screen);
  // Cuts the scaler's object out of the component list together with the comma after it, so the
  // rest stays valid JSON. The pattern ends at the first closing brace, so it needs a scaler
  // without nested objects and with another component behind it.
  text = std::regex_replace(text, std::regex(R"(\{"type": "CanvasScaler"[^}]*\},\s*)"), "");
  engine::WriteFileAtomic(screen, text);
  RunResult warned = Exec(Quote(kTool) + " build " + Quote(game) + " " + Quote(root + "/out"));
  // A warning does not fail the build: the status stays 0 and the package is written.
  EXPECT_EQ(warned.code, 0) << warned.out;
  EXPECT_TRUE(Has(warned.out, "warning: 'UI/Main.template.json': the canvas 'Main' has no CanvasScaler"))
      << warned.out;
}

TEST_F(Player, AFailingPerFrameHookShowsItsTracebackOnceAndCountsTheRepeats) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  // The local is nil, so the addition fails in each frame that calls the hook, always with the
  // same message. That gives the console something to fold together.
  Replace(game + "/LuaScripts/Main.lua", "function OnMonoUpdate()\nend",
          "function OnMonoUpdate()\n  local missing\n  return missing + 1\nend");
  RunResult r =
      Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " + Quote(game) +
           " --data " + Quote(data) + " --frames 300 --fast --headless --log-level error");
  ASSERT_EQ(r.code, 0) << r.out;
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    // Goes on one character after each hit, so matches that overlap would be counted as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(r.out, "stack traceback"), 1u) << r.out;
  // The console shows the error the first, the tenth and the hundredth time, and once more at the
  // end with the count. Four lines therefore stand for several hundred failures; a new threshold
  // would change this number.
  EXPECT_EQ(count(r.out, "attempt to perform arithmetic on a nil value"), 4u)
      << r.out;  // first, 10, 100, end
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(repeated (\d+) times\))"))) << r.out;
  const size_t repeats = std::stoul(m[1]);
  EXPECT_GT(repeats, 100u);  // one a frame from the game's first frame on; the start-up's frames vary
  // The first failure is not a repeat: if the console says it was repeated 250 times, the log file
  // has to hold the message 251 times.
  EXPECT_EQ(count(r.log, "attempt to perform arithmetic on a nil value"),
            repeats + 1);  // the log file has each
}

// What CI and a script's author see of script faults: the line that asked for a missing asset,
// a frozen per-frame function stopped with its traceback, and --strict's own exit status.
TEST_F(Player, StrictEndsWithItsStatusAfterAScriptErrorOrAMissingAssetAndAFrozenScriptIsStopped) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  const std::string main = game + "/LuaScripts/Main.lua";
  const std::string original = engine::ReadFileText(main);
  // Each row swaps one piece of the generated Main.lua for another; an empty 'from' leaves the
  // script alone. The line numbers in the expected texts, such as Main:23 and Main:27, count lines
  // of the generated script, so a change to what 'new' writes moves them.
  const struct Case {
    const char* what;
    std::string from, to, args;
    int code;
    std::vector<std::string> says;
  } cases[] = {
      {"no fault", "", "", "--strict", 0, {}},
      {"a typo in an asset path",
       "print(\"the game is running",
       "local snd = BrixResMgr.Inst:LoadAsset(\"Sounds/tapp\")\nprint(\"the game is running",
       "--strict",
       11,
       {"no asset at 'Sounds/tapp' (called from Main:23)", "1 missing asset(s)"}},
      {"a typo in an asynchronous load",
       "print(\"the game is running",
       "BrixResMgr.Inst:LoadAssetAsync(\"Sounds/tapp\", function(a) end)\nprint(\"the game is running",
       "--strict",
       11,
       {"BrixResMgr.LoadAssetAsync: no asset at 'Sounds/tapp' (called from Main:23)", "1 missing asset(s)"}},
      {"the same without --strict",
       "print(\"the game is running",
       "local snd = BrixResMgr.Inst:LoadAsset(\"Sounds/tapp\")\nprint(\"the game is running",
       "",
       0,
       {"(called from Main:23)"}},
      {"a per-frame error",
       "function OnMonoUpdate()\nend",
       "function OnMonoUpdate()\n  error('broken')\nend",
       "--strict",
       11,
       {"Main:27: broken", "script error(s)"}},
      {"a loop that never ends",
       "function OnMonoUpdate()\nend",
       "function OnMonoUpdate()\n  while true do end\nend",
       "--strict --script-time-limit 0.05",
       11,
       {"the script held the frame for more than 0.05 s and was stopped",
        "Main:27: in function 'OnMonoUpdate'"}},
  };
  for (const auto& c : cases) {
    // Starts from the generated script each time, so the faults do not add up from row to row.
    std::string text = original;
    if (!c.from.empty()) {
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.what;
      text.replace(at, c.from.size(), c.to);
    }
    engine::WriteFileAtomic(main, text);
    // The data folder is kept between the rows. The edited script still reaches the game, because
    // a source folder is installed again after an edit even when its version is the same.
    RunResult r =
        Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " + Quote(game) +
             " --data " + Quote(data) + " --frames 20 --fast --headless --log-level error " + c.args);
    // Strict mode turns a script error or a missing asset into status 11. Without the option the
    // same missing asset is only reported and the status stays 0.
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
    for (const auto& s : c.says) EXPECT_TRUE(Has(r.out, s)) << c.what << ": " << s << "\n" << r.out;
  }
  EXPECT_TRUE(std::regex_search(Exec(Quote(kPlayer) + " --help").out, std::regex("\n +11  --strict")));
  EXPECT_EQ(Exec(Quote(kPlayer) + " --script-time-limit soon").code, 2);
}

TEST_F(Player, TheConsoleGlossesTheShellsMessagesInEnglishAndTheLogFileKeepsThemAsWritten) {
  const std::string original = "开始解压Bundle", english = "copying the bundles out of the package";
  // The two flags say what the console must show for the given options; the log file is held to
  // the original text in all rows.
  const struct {
    std::string args;
    bool showsOriginal, showsEnglish;
  } cases[] = {
      {"", true, true},  // an English device: both
      {"--console-texts english", false, true},
      {"--console-texts original", true, false},
      {"--language ChineseSimplified", true, false},
      {"--language ChineseSimplified --console-texts both", true, true},
  };
  for (const auto& c : cases) {
    // The message about copying bundles appears only on a first start, so the installed data has
    // to go before each row.
    fs::remove_all(data);
    RunResult r = Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 60 --fast " + c.args);
    ASSERT_EQ(r.code, 0) << c.args << "\n" << r.out;
    EXPECT_EQ(Has(r.out, "[Log] " + original), c.showsOriginal) << c.args << "\n" << r.out;
    EXPECT_EQ(Has(r.out, english), c.showsEnglish) << c.args << "\n" << r.out;
    // With both languages on, they share one line: the original, a dash, then the English with the
    // same version filled in.
    if (c.showsOriginal && c.showsEnglish) {
      EXPECT_TRUE(Has(r.out, "Version 信息加载成功: 1.0.0 \u2014 version loaded: 1.0.0")) << r.out;
    }
    EXPECT_TRUE(Has(r.log, original)) << c.args;
    EXPECT_FALSE(Has(r.log, english)) << c.args;
  }
  EXPECT_EQ(Exec(Quote(kPlayer) + " --console-texts klingon").code, 2);
}

TEST_F(Player, AnEditedSourceIsInstalledAtTheNextStartWhateverItsVersion) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  auto run = [&] {
    return Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " +
                Quote(game) + " --data " + Quote(data) + " --frames 60 --fast --headless");
  };
  // Installs version 1.0.0 from the unedited source, so the second start finds an installed copy
  // with the same version number and has to notice the edit by other means.
  ASSERT_EQ(run().code, 0);
  Replace(game + "/LuaScripts/Main.lua", "the game is running", "the edited game is running");
  RunResult second = run();  // "version" still says 1.0.0
  ASSERT_EQ(second.code, 0) << second.out;
  EXPECT_TRUE(Has(second.log, "the edited game is running")) << second.log;
}

TEST_F(Player, PngAtWritesTheNumberedFramesOnly) {
  if (!kDraws) GTEST_SKIP() << "this build draws nothing (built without SDL2)";
  const std::string png = root + "/shot.png";
  RunResult r = Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 5 --fast --quiet --png " +
                     Quote(png) + " --png-at 2,4");
  // The pictures are wanted although the run counts as one whose game never started, so the status
  // checked is 8 and not 0.
  ASSERT_EQ(r.code, 8) << r.out;  // five frames end before the game starts
  std::vector<std::string> files;
  // The iterator does not go into subfolders, so this sees the files next to the requested name.
  // The frame number is put before the extension: shot.png for frame 2 becomes shot-2.png, and a
  // plain shot.png would fail the comparison.
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().extension() == ".png") files.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"shot-2.png", "shot-4.png"}));
}

TEST_F(Player, TheConsoleShowsTheLevelAskedForAndTheLogFileKeepsEverything) {
  RunResult r = Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 240 --fast --log-level warning");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "[Log]")) << r.out;
  // Hidden messages must not leave empty lines behind on the console.
  EXPECT_FALSE(Has(r.out, "\n\n")) << r.out;
  // The level applies to the console only; this ordinary message still has to be in the log file.
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game"));
  EXPECT_EQ(Exec(Quote(kPlayer) + " --log-level loud").code, 2);
}

TEST_F(Player, TheDemoRunsAsTheIphoneBuildToo) {
  // The iPhone platform reads its own app configuration and starts from an empty data folder here,
  // so the whole first start is covered a second time.
  RunResult r =
      Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 240 --fast --quiet --platform iphone");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game")) << r.log;
  EXPECT_TRUE(Has(r.log, "[demo] Main is running; content version 1.0.0")) << r.log;
}

TEST_F(Player, AWindowAskedForWithoutADisplayFailsClearly) {
  if (!kDraws) GTEST_SKIP() << "this build draws nothing (built without SDL2)";
  // Both display variables are taken out of the environment, so the run fails the same way on a
  // desktop, where it would otherwise open a real window.
  RunResult r = Exec("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(kPlayer) + " --data " + Quote(data) +
                     " --frames 2 --fast --window");
  EXPECT_EQ(r.code, 10) << r.out;
  EXPECT_TRUE(Has(r.out, "no display found")) << r.out;
}

}  // namespace

// A plain test without the fixture, so it makes its own temporary folder and removes it in its
// last lines. It checks both answers to a folder in use: a normal start gives up with status 3,
// and development mode waits.
TEST(PlayerDataLock, ASecondPlayerOnTheSameDataFolderNamesTheHolderAndLeavesTheFolderAlone) {
  char tmpl[] = "/tmp/brix-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string root = tmpl, data = root + "/data";
  fs::create_directories(data);
  // Returns the command line without running it, so the same start can be tried while the folder
  // is held and again once it is free.
  auto play = [&](const std::string& extra) {
    return Quote(kPlayer) + " --data " + Quote(data) + " --frames 120 --fast --quiet" + extra;
  };
  {
    // This test process plays the first player.
    player::DataLock first;
    std::string holder, why;
    ASSERT_TRUE(first.Acquire(data, false, holder, why)) << why;
    RunResult second = Exec(play(""));
    EXPECT_EQ(second.code, 3) << second.out;
    // The lock is held by the test itself, so the process that the second player names must be
    // this one.
    EXPECT_TRUE(Has(second.out, "is in use by process " + std::to_string(::getpid()))) << second.out;
    EXPECT_FALSE(fs::exists(data + "/Bundles"));  // nothing installed, nothing saved
    EXPECT_FALSE(fs::exists(data + "/_data"));
  }
  // The holder gone, the next start plays.
  RunResult next = Exec(play(""));
  ASSERT_EQ(next.code, 0) << next.out;
  EXPECT_TRUE(Has(next.log, "brix-player: scene Game"));

  // Development mode waits for the holder instead.
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  // Held through a pointer, so the lock can be let go in the middle of the test while the waiting
  // player is still running.
  auto first = std::make_unique<player::DataLock>();
  std::string holder, why;
  ASSERT_TRUE(first->Acquire(data, false, holder, why)) << why;
  // Exec cannot be used here: it reads until the child ends, while the child waits for a lock that
  // this process would still be holding. With the pipe open, the test can read, release the lock
  // and read on.
  FILE* p = ::popen(("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " +
                     Quote(game) + " --data " + Quote(data) + " --frames 60 --fast --quiet --headless 2>&1")
                        .c_str(),
                    "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> line{};
  while (std::fgets(line.data(), line.size(), p)) {
    out += line.data();
    // The loop has to stop at this message, since the player may print nothing more until it gets
    // the folder. The search covers all the output so far, so it does not matter how it was cut
    // into pieces.
    if (Has(out, "waiting for it to end")) break;
  }
  EXPECT_TRUE(Has(out, "is in use by process " + std::to_string(::getpid()) + "; waiting for it to end"))
      << out;
  // Released only after the waiting message was seen; any earlier and the player might find the
  // folder free and never wait.
  first.reset();  // the first player ends
  while (std::fgets(line.data(), line.size(), p)) out += line.data();
  // The rest of the output was read to its end first, so the child cannot be stuck on a full pipe
  // while its exit is awaited.
  const int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  std::error_code ec;
  fs::remove_all(root, ec);
}
