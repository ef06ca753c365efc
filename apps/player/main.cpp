// brix-player: runs the shell. Until the start scene and the demo content are wired in, it runs
// the frame loop headless with a few behaviours and prints what happened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/BrixEventManager.h"
#include "core/RunInMainThread.h"
#include "engine/App.h"
#include "engine/Log.h"

namespace {

struct Options {
  int frames = -1;
  double seconds = 3;
  int fps = 60;
};

void Usage() {
  std::puts(
      "usage: brix-player [--frames N | --seconds S] [--fps N]\n"
      "  --frames N    run N frames and stop\n"
      "  --seconds S   run S seconds of game time and stop (default 3)\n"
      "  --fps N       frames per second of the headless clock (default 60)\n"
      "  --help        this text");
}

struct Ticker : engine::Behaviour {
  int frames = 0;
  void OnFrame() override {
    ++frames;
    if (frames % 60 == 0) engine::Log::InfoF("frame {0}: {1:F2} s of game time", frames, engine::time().time);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "brix-player: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (a == "--frames") {
      opt.frames = std::atoi(next());
    } else if (a == "--seconds") {
      opt.seconds = std::atof(next());
    } else if (a == "--fps") {
      opt.fps = std::atoi(next());
    } else {
      std::fprintf(stderr, "brix-player: unknown option %s (see --help)\n", a.c_str());
      return 2;
    }
  }
  if (opt.fps <= 0) opt.fps = 60;
  engine::App app;
  auto* ticker = engine::SceneObject::Create("Ticker")->AddComponent<Ticker>();
  brix::BrixEventManager::Inst()->RegisterEvent(
      brix::EventID::Event_OnUpdateEnd, brix::BrixEventCallback([](int32_t id, brix::BrixEventParam*) {
        engine::Log::InfoF("event {0} delivered on frame {1}", id, engine::time().frameCount);
      }));
  brix::RunInMainThread::Inst();
  brix::RunInMainThread::Run([] { brix::BrixEventManager::Inst()->SendEvent(brix::EventID::Event_OnUpdateEnd); });
  const int total = opt.frames >= 0 ? opt.frames : static_cast<int>(opt.seconds * opt.fps);
  for (int f = 0; f < total && !app.quitRequested(); ++f) app.RunFrame(1.0 / opt.fps);
  engine::Log::InfoF("ran {0} frames, {1} per-frame steps", total, ticker->frames);
  return 0;
}
