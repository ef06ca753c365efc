// End to end: the brix-player binary on the demo package, as a person runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/Files.h"
#include "support/NginxServer.h"

namespace {
namespace fs = std::filesystem;

const std::string kBuild = BRIX_BINARY_DIR;
const std::string kPlayer = kBuild + "/apps/brix-player";
const std::string kTool = kBuild + "/apps/brix-bundle";
const std::string kDemoPackage = kBuild + "/content/demo";
const std::string kDemoSource = std::string(BRIX_SOURCE_DIR) + "/content/demo";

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

}  // namespace
