#pragma once
// What the update benchmarks share: a player's configuration for a content server, and the two
// remote steps of the update (the server's version file, then the downloads) run to their end.
#include <chrono>
#include <functional>
#include <string>

#include "engine/TestApp.h"
#include "support/TestHttpServer.h"
#include "update/BrixVersionManager.h"
#include "update/UpdateFixture.h"  // tests/update

namespace benchupdate {

// An Android player of `game` whose content server is `url`, as the update tests make one.
using brix::testing::ConfigurePlayer;

// The wall-clock seconds `fn` takes.
inline double Seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs frames until the condition holds.
using FrameRunner = std::function<void(const std::function<bool()>& done)>;

// Runs the remote steps of `game` to their end, the frames run by `runUntil` (by default as fast
// as the network moves); true when both succeeded. `seconds` is their wall-clock time.
inline bool RunRemoteSteps(engine::TestApp& app, const std::string& game, double& seconds,
                           FrameRunner runUntil = {}) {
  auto* vm = brix::BrixVersionManager::Inst();
  brix::BrixVersionManager::GAME_IDENTIFER = game;
  if (!runUntil)
    runUntil = [&app](const std::function<bool()>& done) {
      testsupport::RunUntilNet(app, done, 1000000, 600);
    };
  bool done = false, ok = false;
  seconds = Seconds([&] {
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
    runUntil([&] { return done; });
  });
  return ok;
}

}  // namespace benchupdate
