// A full update against nginx serving content published by brix-bundle, unsigned and signed
// (keygen, publish --sign, a player holding the public key): the first start downloads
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
      cmd += " --sign '" + key + "'";
      UpdateSettings::publicKey() = engine::ReadFileText(key + ".pub").substr(0, 64);
    }
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    testsupport::NginxServer nginx(root);

    engine::device().platform = engine::RuntimePlatform::Android;
    engine::WriteFileAtomic(
        app.packagePath() + "/Resources/AndroidAppConfig.json",
        R"({"ChannelName":"Release","VERSION":"1.0.0","GameIdentifier":"Demo","ResRemoteUrl":")" +
            nginx.Url("") + R"("})");
    engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                            R"({"languages":{}})");
    AppConfig::Reset();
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

}  // namespace brix
