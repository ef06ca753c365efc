// brix-player: runs the shell on a package. The start scene comes from the package's built-in
// resources; it runs the content update and then the game.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/AppConfig.h"
#include "shell/ShellComponents.h"
#include "core/ZelLog.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/assets/SceneFiles.h"
#include "engine/net/WebRequest.h"
#include "engine/render/AudioOutput.h"
#include "engine/render/Renderer.h"
#include "player/Options.h"
#ifdef BRIX_HAVE_SDL_RENDERER
#include "engine/render/sdl/SdlAudio.h"
#include "engine/render/sdl/SdlRenderer.h"
#endif

namespace fs = std::filesystem;

namespace {

// A package is usable when it has the start scene and its content's version file.
std::string CheckPackage(const std::string& package) {
  if (!fs::is_directory(package)) return "package folder '" + package + "' does not exist";
  if (!fs::is_regular_file(package + "/Resources/scenes/Start.scene.json"))
    return "package '" + package + "' has no start scene (Resources/scenes/Start.scene.json)";
  if (!fs::is_regular_file(package + "/data/Bundles/version.json"))
    return "package '" + package + "' has no content (data/Bundles/version.json)";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  player::Options opt;
  if (int code = player::Parse(argc, argv, opt); code >= 0) return code;

  if (std::string why = CheckPackage(opt.package); !why.empty()) {
    std::fprintf(stderr, "brix-player: %s\n", why.c_str());
    return 3;
  }
  std::error_code ec;
  fs::create_directories(opt.data, ec);
  if (ec || ::access(opt.data.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "brix-player: data folder '%s' is not writable\n", opt.data.c_str());
    return 3;
  }

  engine::Device& d = engine::device();
  d.packagePath = fs::absolute(opt.package).string();
  d.dataPath = fs::absolute(opt.data).string();
  d.platform = opt.platform;
  d.systemLanguage = static_cast<engine::LanguageId>(opt.language);
  d.screenWidth = opt.width;
  d.screenHeight = opt.height;
  engine::Log::SetConsole(!opt.quiet);

  int exitCode = 0;
  std::string logFile;
  {
    engine::App app;
    engine::Prefs::Reload();
    brix::RegisterShellComponents();
    engine::SceneFiles::Install(app);
    app.LoadScene("Start");
#ifdef BRIX_HAVE_SDL_RENDERER
    engine::SdlRenderer* sdl = nullptr;
    if (opt.window || !opt.png.empty()) {
      try {
        auto r = std::make_unique<engine::SdlRenderer>(
            engine::SdlRenderer::Options{opt.window, opt.png, "Brix", ""});
        sdl = r.get();
        engine::Renderer::Install(std::move(r));
      } catch (const std::exception& e) {
        std::fprintf(stderr, "brix-player: cannot draw: %s\n", e.what());
        return 3;
      }
    }
    if (opt.window || opt.sound) {
      // Without a device the game runs silent, with the same timing.
      try {
        engine::AudioOutput::Install(std::make_unique<engine::SdlAudio>());
      } catch (const std::exception& e) {
        engine::Log::WarningF("brix-player: no sound: {0}", e.what());
      }
    }
#else
    if (opt.window || opt.sound || !opt.png.empty()) {
      std::fprintf(stderr, "brix-player: this build draws nothing (built without SDL2)\n");
      return 2;
    }
#endif

    const double step = 1.0 / opt.fps;
    const int64_t frames = opt.frames >= 0
                               ? opt.frames
                               : (opt.seconds >= 0 ? static_cast<int64_t>(opt.seconds * opt.fps + 0.5) : -1);
    auto next = std::chrono::steady_clock::now();
    std::string scene;
    for (int64_t f = 0; (frames < 0 || f < frames) && !app.quitRequested(); ++f) {
      app.RunFrame(step);
#ifdef BRIX_HAVE_SDL_RENDERER
      if (sdl && opt.window && !sdl->PumpEvents()) break;  // the window was closed
#endif
      if (app.activeScene().name() != scene) {
        scene = app.activeScene().name();
        engine::Log::InfoF("brix-player: scene {0}", scene);
      }
      if (opt.fast) {
        // Frames as fast as they come, but while a request is in flight each frame waits for
        // one to complete (at most 50 ms), so long transfers do not use up the frames.
        engine::WebRequest::WaitForCompletion(0.05);
      } else {
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(step));
        std::this_thread::sleep_until(next);
      }
    }
    if (brix::ZelLog* log = brix::ZelLog::GetInstance()) logFile = log->FilePath();
    if (app.quitRequested()) exitCode = d.quitCode;
    engine::Log::InfoF("brix-player: {0} frames, {1:F2} s of game time", engine::time().frameCount,
                       engine::time().time);
  }
  if (!logFile.empty()) std::printf("log file: %s\n", logFile.c_str());
  return exitCode;
}
