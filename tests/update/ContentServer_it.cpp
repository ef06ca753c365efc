// A full update against nginx serving content published by brix-bundle, unsigned and signed
// (keygen, publish --sign --expires-days, a player holding the public key): the first start downloads
// everything the server lists, a second start finds nothing to download.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UpdateFixture.h"
#include "support/NginxServer.h"
#include "support/TestHttpServer.h"
#include "update/UpdateSettings.h"

namespace brix {
namespace fs = std::filesystem;

namespace {
std::string Fixture() { return std::string(BRIX_BINARY_DIR) + "/content/fixtures"; }
std::string Tool() { return std::string(BRIX_PROGRAMS_DIR) + "/apps/brix-bundle"; }

// Counts every place where the needle begins, overlapping ones included. On the access log this
// gives the number of requests whose line holds that piece of a path.
int Count(const std::string& log, const std::string& needle) {
  int n = 0;
  for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
  return n;
}
}  // namespace

TEST(ContentServer, FullUpdateThenNothingToDownload) {
  ASSERT_TRUE(testsupport::NginxServer::Available()) << "nginx is part of the set-up";
  for (bool sign : {false, true}) {
    SCOPED_TRACE(sign ? "signed" : "unsigned");
    engine::TestApp app;
    const std::string root = app.root() + "/cdn";
    const std::string key = app.root() + "/content.key";
    std::string cmd = "'" + Tool() + "' publish '" + Fixture() + "' '" + root + "' --game Demo >/dev/null";
    if (sign) {
      const std::string keygen = "'" + Tool() + "' keygen '" + key + "' >/dev/null";
      ASSERT_EQ(std::system(keygen.c_str()), 0) << keygen;
      cmd += " --sign '" + key + "' --expires-days 30";
      UpdateSettings::publicKey() = engine::ReadFileText(key + ".pub").substr(0, 64);
    }
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    if (sign) {  // bound to this game and platform, for 30 days
      EXPECT_NE(engine::ReadFileText(root + "/Demo/Android/version.json.sig").find("\nexpires "),
                std::string::npos);
    }
    testsupport::NginxServer nginx(root);

    testing::ConfigurePlayer(app, "Demo", nginx.Url(""));
    AppConfig::ASSETS_VERSION.clear();

    auto server = JsonTraits<std::optional<BrixVersionInfo>>::Read(
        engine::ReadFileText(root + "/Demo/Android/version.json"));
    ASSERT_TRUE(server && server->bundles && !server->bundles->empty());
    for (const auto& b : *server->bundles) EXPECT_EQ(b.sha256.has_value(), sign) << *b.bundle_name;

    int started = 0;
    auto* vm = BrixVersionManager::Inst();
    vm->FORCE_IGNORE_UPDATE = false;
    vm->StartUpdate("Demo", [&] { ++started; });
    ASSERT_TRUE(testsupport::RunUntilNet(app, [&] { return started > 0; }));
    EXPECT_EQ(AppConfig::ASSETS_VERSION, server->version);
    for (const auto& b : *server->bundles)
      EXPECT_EQ(BrixUtils::GetMD5HashFromFile(app.dataPath() + "/" + *b.bundle_name), b.md5)
          << *b.bundle_name;
    const int firstDownloads = Count(nginx.AccessLog(), "/Versions/");
    EXPECT_EQ(firstDownloads, static_cast<int>(server->bundles->size()));

    // A restart of the update with the same data folder: the server's version is installed.
    engine::App::Current().Destroy(vm->sceneObject());
    app.Step();
    started = 0;
    AppConfig::ASSETS_VERSION.clear();
    vm = BrixVersionManager::Inst();
    vm->FORCE_IGNORE_UPDATE = false;
    vm->StartUpdate("Demo", [&] { ++started; });
    ASSERT_TRUE(testsupport::RunUntilNet(app, [&] { return started > 0; }));
    EXPECT_EQ(AppConfig::ASSETS_VERSION, server->version);
    EXPECT_EQ(Count(nginx.AccessLog(), "/Versions/"), firstDownloads);
    EXPECT_EQ(Count(nginx.AccessLog(), "version.json.sig"), sign ? 2 : 0);
    engine::App::Current().Destroy(vm->sceneObject());
    app.Step();
    UpdateSettings::publicKey().clear();
  }
}

// Publishing keeps earlier versions: a second version published over the first carries a patch
// of the bundle that changed, a player holding the first version updates through it, and a
// player holding no base (as one that does not read patch lists) gets whole bundles from the same
// server.
TEST(ContentServer, AnUpdateFromTheLastVersionDownloadsPatches) {
  ASSERT_TRUE(testsupport::NginxServer::Available()) << "nginx is part of the set-up";
  engine::TestApp app;
  const std::string root = app.root() + "/cdn";
  auto run = [](const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; };
  run("'" + Tool() + "' publish '" + Fixture() + "' '" + root + "' --game Demo >/dev/null");
  // The next version: one line more in a script.
  const std::string src = app.root() + "/src", out = app.root() + "/out";
  fs::copy(std::string(BRIX_SOURCE_DIR) + "/content/fixtures", src, fs::copy_options::recursive);
  std::string contentJson = engine::ReadFileText(src + "/content.json");
  contentJson.replace(contentJson.find("\"1.0.3\""), 7, "\"1.0.4\"");
  engine::WriteFileAtomic(src + "/content.json", contentJson);
  engine::WriteFileAtomic(src + "/LuaScripts/Main.lua",
                          engine::ReadFileText(src + "/LuaScripts/Main.lua") + "\n-- one line more\n");
  run("'" + Tool() + "' build '" + src + "' '" + out + "' >/dev/null");
  testsupport::NginxServer nginx(root);

  testing::ConfigurePlayer(app, "Demo", nginx.Url(""));
  auto update = [&] {
    int started = 0;
    AppConfig::ASSETS_VERSION.clear();
    auto* vm = BrixVersionManager::Inst();
    vm->FORCE_IGNORE_UPDATE = false;
    vm->StartUpdate("Demo", [&] { ++started; });
    EXPECT_TRUE(testsupport::RunUntilNet(app, [&] { return started > 0; }));
    engine::App::Current().Destroy(vm->sceneObject());
    app.Step();
  };
  update();
  ASSERT_EQ(AppConfig::ASSETS_VERSION, "1.0.3");

  run("'" + Tool() + "' publish '" + out + "' '" + root + "' --game Demo >/dev/null");
  auto server = JsonTraits<std::optional<BrixVersionInfo>>::Read(
      engine::ReadFileText(root + "/Demo/Android/version.json"));
  ASSERT_TRUE(server);
  std::vector<std::string> patched;
  for (const auto& b : *server->bundles)
    if (b.patches) patched.push_back(*b.bundle_name);
  EXPECT_EQ(patched, (std::vector<std::string>{"Bundles/lua"}));

  const size_t before = nginx.AccessLog().size();
  update();
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.4");
  for (const auto& b : *server->bundles)
    EXPECT_EQ(BrixUtils::GetMD5HashFromFile(app.dataPath() + "/" + *b.bundle_name), b.md5) << *b.bundle_name;
  const std::string log = nginx.AccessLog().substr(before);
  EXPECT_EQ(Count(log, "/Versions/1.0.4/Patches/"), 1);
  EXPECT_EQ(Count(log, "/Versions/1.0.4/Bundles/lua "), 0);

  // No base installed: whole bundles, the patch is never asked for.
  fs::remove_all(app.dataPath() + "/Bundles");
  const size_t before2 = nginx.AccessLog().size();
  update();
  EXPECT_EQ(AppConfig::ASSETS_VERSION, "1.0.4");
  const std::string log2 = nginx.AccessLog().substr(before2);
  EXPECT_EQ(Count(log2, "/Patches/"), 0);
  EXPECT_EQ(Count(log2, "/Versions/1.0.4/Bundles/lua "), 1);
}

}  // namespace brix
