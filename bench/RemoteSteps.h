#pragma once
// What the update benchmarks share: a player's configuration for a content server, and the two
// remote steps of the update (the server's version file, then the downloads) run to their end.
#include <chrono>
#include <string>

#include "core/AppConfig.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "support/TestHttpServer.h"
#include "update/BrixVersionManager.h"

namespace benchupdate {

// An Android player of `game` whose content server is `url`.
inline void ConfigurePlayer(engine::TestApp& app, const std::string& game, const std::string& url) {
  engine::device().platform = engine::RuntimePlatform::Android;
  engine::WriteFileAtomic(app.packagePath() + "/Resources/AndroidAppConfig.json",
                          R"({"ChannelName":"Release","VERSION":"1.0.0","GameIdentifier":")" + game +
                              R"(","ResRemoteUrl":")" + url + R"("})");
  engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                          R"({"languages":{}})");
  brix::AppConfig::Reset();
}

// Runs the remote steps of `game` to their end; true when both succeeded. `seconds` is their
// wall-clock time.
inline bool RunRemoteSteps(engine::TestApp& app, const std::string& game, double& seconds) {
  auto* vm = brix::BrixVersionManager::Inst();
  brix::BrixVersionManager::GAME_IDENTIFER = game;
  bool done = false, ok = false;
  const auto t0 = std::chrono::steady_clock::now();
  vm->StartTask(vm->TryUpdateVersion(
      [&](bool versionOk, int64_t, bool) {
        if (!versionOk) {
          done = true;
          return;
        }
        vm->StartTask(vm->TryUpdateBundle([&](bool bundlesOk) {
          ok = bundlesOk;
          done = true;
        }));
      },
      false));
  testsupport::RunUntilNet(
      app, [&] { return done; }, 1000000, 600);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

}  // namespace benchupdate
