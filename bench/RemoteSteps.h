#pragma once
// What the update benchmarks share: a player's configuration for a content server, and the two
// remote steps of the update (the server's version file, then the downloads) run to their end.
#include <chrono>
#include <string>

#include "engine/TestApp.h"
#include "support/TestHttpServer.h"
#include "update/BrixVersionManager.h"
#include "update/UpdateFixture.h"  // tests/update

namespace benchupdate {

// An Android player of `game` whose content server is `url`, as the update tests make one.
using brix::testing::ConfigurePlayer;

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
