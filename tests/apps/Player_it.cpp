// End to end: the brix-player binary on the demo package, as a person runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "engine/Files.h"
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
constexpr bool kDraws = true;
#else
constexpr bool kDraws = false;  // a headless build, as the arm64 cross build is
#endif

struct RunResult {
  int code = -1;
  std::string out;  // standard output and error together
  std::string log;  // the log file the player named
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

RunResult Exec(const std::string& cmd) {
  RunResult r;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex("log file: (\\S+)"))) r.log = engine::ReadFileText(m[1]);
  return r;
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brix-player-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    data = root + "/data";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  RunResult Play(const std::string& package, int frames = 240) {
    return Exec(Quote(kPlayer) + " --package " + Quote(package) + " --data " + Quote(data) + " --frames " +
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
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    engine::WriteFileAtomic(file, text);
  }
  std::string root, data;
};

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

TEST_F(Player, FirstStartCopiesTheContentAndRunsTheGameThenASecondStartCopiesNothing) {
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
  Replace(source + "/content.json", "\"version\": \"1.0.0\"", "\"version\": \"1.0.1\"");
  std::ofstream(source + "/LuaScripts/Main.lua", std::ios::app)
      << "\nEngine.Log.Info(\"content 1.0.1 is here\")\n";
  std::string cdn = root + "/cdn";
  RunResult built = Exec(Quote(kTool) + " build " + Quote(source) + " " + Quote(root + "/built"));
  ASSERT_EQ(built.code, 0) << built.out;
  RunResult published =
      Exec(Quote(kTool) + " publish " + Quote(root + "/built") + " " + Quote(cdn) + " --game BrixDemo");
  ASSERT_EQ(published.code, 0) << published.out;
  testsupport::NginxServer nginx(cdn);

  std::string package = CopyPackage();
  Replace(package + "/Resources/scenes/Start.scene.json", "\"FORCE_IGNORE_UPDATE\": true",
          "\"FORCE_IGNORE_UPDATE\": false");
  Replace(package + "/Resources/AndroidAppConfig.json", "http://127.0.0.1:8080", nginx.Url(""));
  RunResult r = Play(package, 600);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "这次需要热更新"));
  EXPECT_TRUE(Has(r.log, "本地Bundle文件检完全正确"));
  EXPECT_TRUE(Has(r.log, "Version 信息加载成功: 1.0.1"));
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game"));
  EXPECT_TRUE(Has(r.log, "content 1.0.1 is here"));  // the downloaded Main is the one that runs
  EXPECT_TRUE(Has(r.log, "[demo] Main is running; content version 1.0.1"));
}

TEST_F(Player, MissingOrBrokenPackageEndsWithAClearMessage) {
  RunResult missing = Play(root + "/nowhere");
  EXPECT_NE(missing.code, 0);
  EXPECT_TRUE(Has(missing.out, "does not exist")) << missing.out;

  std::string package = CopyPackage();
  fs::remove(package + "/Resources/scenes/Start.scene.json");
  RunResult broken = Play(package);
  EXPECT_NE(broken.code, 0);
  EXPECT_TRUE(Has(broken.out, "no start scene")) << broken.out;

  RunResult bad = Exec(Quote(kPlayer) + " --frames many");
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(Has(bad.out, "--frames wants a count")) << bad.out;
}

// {"name": "L", "children": [{"name": "L", "children": [...]}]}, `depth` objects deep.
std::string NestedObjects(size_t depth) {
  std::string open, close;
  for (size_t i = 0; i < depth; ++i) {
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
  std::string md5 = Exec("md5sum " + Quote(dir + name)).out.substr(0, 32);
  auto version = nlohmann::json::parse(engine::ReadFileText(dir + "version.json"));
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
         Replace(p + "/Resources/LoadingCanvas.template.json", "[0, 0, 0, 0.8]", "[0, 0, 0, 1e39]");
       },
       "1e+39 is outside the range of a float"},
      {"a manifest with a dependency chain of 200 000 bundles",
       [](const std::string& p) {
         nlohmann::json bundles;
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
         brixtest::SetClaimedSize(lua, "LuaScripts/Main.lua", 0x80000000u);
         PutBundle(p, "lua", lua);
       },
       "entry 'LuaScripts/Main.lua' gives its size as 2147483648 bytes"},
  };
  for (const auto& c : cases) {
    fs::remove_all(root + "/package");
    fs::remove_all(data);
    const std::string package = CopyPackage();
    c.craft(package);
    RunResult r = Exec(Quote(kPlayer) + " --package " + Quote(package) + " --data " + Quote(data) +
                       " --frames 120 --fast");
    EXPECT_NE(r.code, -1) << c.what << " crashed the player:\n" << r.out.substr(0, 4000);
    EXPECT_TRUE(Has(r.out, c.mention)) << c.what << ":\n" << r.out.substr(0, 4000);
  }

  // The content tool refuses the same content before it reaches a bundle.
  const std::string source = root + "/source";
  fs::copy(kDemoSource, source, fs::copy_options::recursive);
  const std::string hello = source + "/UI/Hello.template.json";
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
  std::string index = engine::ReadFileText(kDemoPackage + "/data/Bundles/bundleindex");
  brixtest::SetClaimedSize(index, "bundle.json", 0x80000000u);
  engine::WriteFileAtomic(root + "/bundleindex", index);
  RunResult ls = Exec(Quote(kTool) + " ls " + Quote(root + "/bundleindex"));
  EXPECT_EQ(ls.code, 1);
  EXPECT_TRUE(Has(ls.out, "entry 'bundle.json' gives its size as 2147483648 bytes")) << ls.out;
}

TEST_F(Player, EachFatalStartUpFaultGivesOneLineNamingTheFileAndItsOwnStatus) {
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
         fs::copy(kDemoSource, src, fs::copy_options::recursive);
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

TEST_F(Player, AFailingPerFrameHookShowsItsTracebackOnceAndCountsTheRepeats) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  Replace(game + "/LuaScripts/Main.lua", "function OnMonoUpdate()\nend",
          "function OnMonoUpdate()\n  local missing\n  return missing + 1\nend");
  RunResult r =
      Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " + Quote(game) +
           " --data " + Quote(data) + " --frames 300 --fast --headless --log-level error");
  ASSERT_EQ(r.code, 0) << r.out;
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(r.out, "stack traceback"), 1u) << r.out;
  EXPECT_EQ(count(r.out, "attempt to perform arithmetic on a nil value"), 4u)
      << r.out;  // first, 10, 100, end
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(\(repeated (\d+) times\))"))) << r.out;
  const size_t repeats = std::stoul(m[1]);
  EXPECT_GT(repeats, 100u);  // one a frame from the game's first frame on; the start-up's frames vary
  EXPECT_EQ(count(r.log, "attempt to perform arithmetic on a nil value"),
            repeats + 1);  // the log file has each
}

TEST_F(Player, AnEditedSourceIsInstalledAtTheNextStartWhateverItsVersion) {
  const std::string game = root + "/mygame";
  ASSERT_EQ(Exec(Quote(kTool) + " new " + Quote(game)).code, 0);
  auto run = [&] {
    return Exec("XDG_CACHE_HOME=" + Quote(root + "/cache") + " " + Quote(kPlayer) + " --package " +
                Quote(game) + " --data " + Quote(data) + " --frames 60 --fast --headless");
  };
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
  ASSERT_EQ(r.code, 8) << r.out;  // five frames end before the game starts
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().extension() == ".png") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"shot-2.png", "shot-4.png"}));
}

TEST_F(Player, TheConsoleShowsTheLevelAskedForAndTheLogFileKeepsEverything) {
  RunResult r = Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 240 --fast --log-level warning");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(Has(r.out, "[Log]")) << r.out;
  EXPECT_FALSE(Has(r.out, "\n\n")) << r.out;
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game"));
  EXPECT_EQ(Exec(Quote(kPlayer) + " --log-level loud").code, 2);
}

TEST_F(Player, TheDemoRunsAsTheIphoneBuildToo) {
  RunResult r =
      Exec(Quote(kPlayer) + " --data " + Quote(data) + " --frames 240 --fast --quiet --platform iphone");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(Has(r.log, "brix-player: scene Game")) << r.log;
  EXPECT_TRUE(Has(r.log, "[demo] Main is running; content version 1.0.0")) << r.log;
}

TEST_F(Player, AWindowAskedForWithoutADisplayFailsClearly) {
  if (!kDraws) GTEST_SKIP() << "this build draws nothing (built without SDL2)";
  RunResult r = Exec("env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(kPlayer) + " --data " + Quote(data) +
                     " --frames 2 --fast --window");
  EXPECT_EQ(r.code, 10) << r.out;
  EXPECT_TRUE(Has(r.out, "no display found")) << r.out;
}

}  // namespace
