// brix-player: runs the shell on a package. The start scene comes from the package's built-in
// resources; it runs the content update and then the game.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/AppConfig.h"
#include "core/EnglishGloss.h"
#include "core/ZelLog.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/assets/SceneFiles.h"
#include "engine/audio/AudioOutput.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Renderer.h"
#include "player/DataLock.h"
#include "player/Dev.h"
#include "player/Inspector.h"
#include "player/Options.h"
#include "resources/BrixResMgr.h"
#include "script/BrixLuaEngine.h"
#include "script/ScriptApiReference.h"
#include "shell/ComponentsReference.h"
#include "shell/ShellComponents.h"
#ifdef BRIX_HAVE_SDL_RENDERER
#include "player/SdlModuleLoader.h"
#endif

namespace fs = std::filesystem;
using namespace player;

namespace {

struct Fault {
  int code = kExitOk;
  std::string line;
};

// One line on standard error, whatever the log level: these are the run's own verdicts.
void Say(const std::string& line) { std::fprintf(stderr, "brix-player: %s\n", line.c_str()); }

// A package is usable when it has the start scene and its content's version file.
Fault CheckPackage(const std::string& package) {
  if (!fs::is_directory(package)) return {kExitPackage, "package folder '" + package + "' does not exist"};
  if (!fs::is_regular_file(package + "/Resources/scenes/Start.scene.json"))
    return {kExitPackage, "package '" + package + "' has no start scene (Resources/scenes/Start.scene.json)"};
  if (!fs::is_regular_file(package + "/data/Bundles/version.json"))
    return {kExitPackage, "package '" + package + "' has no content (data/Bundles/version.json)"};
  return {};
}

// The file of the platform's app configuration, or "" for a platform that reads none.
std::string AppConfigFile(engine::RuntimePlatform p) {
  if (p == engine::RuntimePlatform::Android) return brix::AppConfig::ANDROID_FILE_NAME;
  if (p == engine::RuntimePlatform::IPhonePlayer) return brix::AppConfig::iOS_FILE_NAME;
  return {};
}

bool EditorPlatform(engine::RuntimePlatform p) {
  return p == engine::RuntimePlatform::WindowsEditor || p == engine::RuntimePlatform::OSXEditor;
}

// What the start-up needs of the package before it can get anywhere; the shell's own start-up
// only logs these and stops, so the player says what to do and ends.
Fault CheckStartup(const std::string& package, engine::RuntimePlatform platform, std::string& productName) {
  if (!EditorPlatform(platform)) {
    const std::string name = AppConfigFile(platform);
    const std::string platformName = platform == engine::RuntimePlatform::Android        ? "android"
                                     : platform == engine::RuntimePlatform::IPhonePlayer ? "iphone"
                                                                                         : "linux";
    if (name.empty())
      return {kExitNoAppConfig, "the platform " + platformName +
                                    " reads no app configuration, so the game cannot start; use --platform "
                                    "android or iphone (the editors use development defaults)"};
    const std::string file = package + "/Resources/" + name;
    if (!fs::is_regular_file(file))
      return {kExitNoAppConfig,
              "'" + file + "' is missing: the " + platformName +
                  " app configuration (GameIdentifier, VERSION, ...); add it (brix-bundle new "
                  "DIR writes one, docs/content-guide.md describes it)"};
    try {
      productName =
          brix::JsonTraits<brix::AppConfig>::Read(engine::ReadFileText(file)).ProductName.value_or("");
    } catch (const std::exception& e) {
      return {kExitBadAppConfig, "'" + file + "' is not a valid app configuration: " + e.what() +
                                     "; fix it (docs/content-guide.md)"};
    }
  }
  if (!fs::is_regular_file(package + "/Resources/scenes/Game.scene.json"))
    return {kExitNoGameScene,
            "'" + package +
                "/Resources/scenes/Game.scene.json' is missing: the scene \"Game\" with the "
                "BrixLuaEngine, loaded after the update; add it (docs/content-guide.md)"};
  return {};
}

std::string DefaultDevCache(const std::string& source) { return DevContent::CacheFor(source); }

// The shell's fixed messages on the console: as written, in English, or the original followed
// by its English; the log file keeps them as written whatever this says.
void SetConsoleTexts(const Options& opt) {
  using L = engine::LanguageId;
  const auto lang = static_cast<L>(opt.language);
  const bool chinese = lang == L::Chinese || lang == L::ChineseSimplified || lang == L::ChineseTraditional;
  const ConsoleTexts texts = opt.consoleTexts.value_or(chinese ? ConsoleTexts::Original : ConsoleTexts::Both);
  if (texts == ConsoleTexts::Original) return;
  engine::Log::SetConsoleText([texts](const std::string& message) {
    std::optional<std::string> english = brix::EnglishGloss(message);
    if (!english) return message;
    if (texts == ConsoleTexts::English) return *english;
    // A message of several lines (an error with its details) keeps its later lines once.
    const size_t cut = message.find('\n');
    const std::string rest = cut == std::string::npos ? std::string() : message.substr(cut);
    return message.substr(0, cut) + " \u2014 " + english->substr(0, english->find('\n')) + rest;
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (int code = Parse(argc, argv, opt); code >= 0) return code;
  engine::Log::SetConsole(!opt.quiet);
  engine::Log::SetConsoleLevel(opt.consoleLevel);
  SetConsoleTexts(opt);

  if (opt.componentsReference) {
    engine::Log::SetConsole(false);
    engine::App app;
    std::fputs(brix::ComponentsReference().c_str(), stdout);
    return 0;
  }
  if (opt.apiReference) {
    // What a script environment offers needs no package: an app to hold the services suffices.
    engine::Log::SetConsole(false);
    engine::App app;
    std::fputs(
        brix::ScriptApiReference(opt.format == "lua" ? luab::ApiFormat::Lua : luab::ApiFormat::Markdown)
            .c_str(),
        stdout);
    return 0;
  }

  // Also the content build checks templates and scenes against the shell's component kinds.
  brix::RegisterShellComponents();
  std::optional<DevContent> dev;
  if (opt.dev) {
    dev.emplace(opt.package, DefaultDevCache(opt.package));
    if (std::string why = dev->Build(); !why.empty()) {
      Say("the content in '" + opt.package + "' does not build: " + why);
      return kExitContentBuild;
    }
    opt.package = dev->package();
  }

  std::string productName;
  Fault fault = CheckPackage(opt.package);
  if (!fault.code) fault = CheckStartup(opt.package, opt.platform, productName);
  if (fault.code) {
    Say(fault.line);
    return fault.code;
  }
  std::error_code ec;
  fs::create_directories(opt.data, ec);
  if (ec || ::access(opt.data.c_str(), W_OK) != 0) {
    Say("data folder '" + opt.data + "' is not writable");
    return kExitPackage;
  }
  // Held until the process ends: nothing else may write this folder meanwhile.
  DataLock lock;
  {
    std::string holder, why;
    auto named = [](const std::string& pid) {
      return pid.empty() ? std::string("another process") : "process " + pid;
    };
    if (!lock.Acquire(opt.data, opt.dev, holder, why, [&](const std::string& pid) {
          Say("data folder '" + opt.data + "' is in use by " + named(pid) + "; waiting for it to end");
        })) {
      Say(why.empty() ? "data folder '" + opt.data + "' is in use by " + named(holder) +
                            " (another player); end that one, or give this one its own --data folder"
                      : "data folder '" + opt.data + "': " + why);
      return kExitPackage;
    }
  }
  if (dev) dev->PrepareInstall(opt.data);

  // Started before the app, so that the page shows the start-up's log lines too.
  std::unique_ptr<Inspector> inspector;
  if (opt.inspectPort >= 0) {
    inspector = std::make_unique<Inspector>();
    if (std::string why = inspector->Start(opt.inspectPort, fs::temp_directory_path(ec).string());
        !why.empty()) {
      Say("--inspect: " + why);
      return kExitUsage;
    }
    Say("inspector at " + inspector->address() + " (open it in a browser; the token is for this run only)");
  }

  engine::Device& d = engine::device();
  d.packagePath = fs::absolute(opt.package).string();
  d.dataPath = fs::absolute(opt.data).string();
  d.platform = opt.platform;
  d.systemLanguage = static_cast<engine::LanguageId>(opt.language);
  d.screenWidth = opt.width;
  d.screenHeight = opt.height;

  // A window when asked for, and in development mode when there is a display to show it on.
  bool window = opt.window || (opt.dev && !opt.headless);
#ifdef BRIX_HAVE_SDL_RENDERER
  // SDL is loaded only for a window, a PNG or sound; a headless run never maps it.
  const engine::SdlModule* sdlModule = nullptr;
  if (window || !opt.png.empty() || opt.sound || inspector) {
    std::string why;
    sdlModule = OpenSdlModule(why);
    if (!sdlModule && (opt.window || !opt.png.empty())) {
      Say(why);
      return opt.window ? kExitNoDisplay : kExitPackage;
    }
    if (!sdlModule && (window || opt.sound)) {
      Say(why + "; the game runs on headless and silent");
      window = false;
    }
  }
  if (window) {
    if (std::string why = sdlModule->findDisplay(); !why.empty()) {
      if (opt.window) {
        Say("--window: " + why + "; run under xvfb-run, or without --window to run headless");
        return kExitNoDisplay;
      }
      Say(why + "; the game runs on headless");
      window = false;
    }
  }
#else
  if (opt.window || !opt.png.empty()) {
    Say("this build draws nothing (built without SDL2)");
    return kExitUsage;
  }
  (void)window;  // nothing opens one in this build
#endif

  // A script that never lets its frame end is stopped while a developer runs the game; a
  // release run keeps the scripts unwatched unless asked.
  brix::BrixLuaEngine::scriptTimeLimit =
      opt.scriptTimeLimit >= 0 ? opt.scriptTimeLimit : (opt.dev ? 5.0 : 0.0);

  int exitCode = kExitOk;
  std::string logFile;
  {
    engine::App app;
    engine::Prefs::Reload();
    engine::SceneFiles::Install(app);
    app.LoadScene("Start");
    bool drawsTimed = false;  // the installed renderer is the inspector's timed one
#ifdef BRIX_HAVE_SDL_RENDERER
    engine::Renderer* sdl = nullptr;
    // The inspector's pictures come from an offscreen renderer that draws only when asked.
    if (window || !opt.png.empty() || (inspector && sdlModule)) {
      try {
        auto r = sdlModule->makeRenderer(engine::SdlRenderer::Options{
            window, opt.pngAt.empty() ? opt.png : "", productName.empty() ? "Brix" : productName, "", ""});
        sdl = r.get();
        engine::Renderer::Install(inspector ? inspector->WrapRenderer(std::move(r)) : std::move(r));
        drawsTimed = inspector != nullptr;
      } catch (const std::exception& e) {
        Say(std::string("cannot draw: ") + e.what());
        return opt.window ? kExitNoDisplay : kExitPackage;
      }
      if (inspector && opt.pngAt.empty())
        inspector->SetPictureRequest([sdlModule, sdl, png = opt.png](const std::string& path) {
          sdlModule->setPngPath(sdl, path.empty() ? png : path);
        });
    }
    if (sdlModule && (opt.window || opt.sound)) {
      // Without a device the game runs silent, with the same timing.
      try {
        engine::AudioOutput::Install(sdlModule->makeAudio());
      } catch (const std::exception& e) {
        engine::Log::WarningF("brix-player: no sound: {0}", e.what());
      }
    }
#endif
    if (inspector && !drawsTimed) engine::Renderer::Install(inspector->WrapRenderer(nullptr));

    const double step = 1.0 / opt.fps;
    const int64_t frames = opt.frames >= 0
                               ? opt.frames
                               : (opt.seconds >= 0 ? static_cast<int64_t>(opt.seconds * opt.fps + 0.5) : -1);
    auto next = std::chrono::steady_clock::now();
    std::string scene;
    // A scene's name never changes, and a new scene is made while the old one still stands, so
    // the same scene object means the same scene.
    const engine::Scene* sceneSeen = nullptr;
    bool started = false;
    const brix::BrixLuaEngine* failedHost = nullptr;  // the host whose Main failure was reported
    for (int64_t f = 0; (frames < 0 || f < frames) && !app.quitRequested(); ++f) {
      if (dev && started) dev->Poll(opt.data);
#ifdef BRIX_HAVE_SDL_RENDERER
      if (sdl && !opt.pngAt.empty())
        sdlModule->setPngPath(sdl, std::find(opt.pngAt.begin(), opt.pngAt.end(), f + 1) != opt.pngAt.end()
                                       ? NumberedPng(opt.png, f + 1)
                                       : "");
#endif
      if (inspector) inspector->BeginFrame();
      app.RunFrame(step);
      if (inspector) inspector->Service();
#ifdef BRIX_HAVE_SDL_RENDERER
      if (sdl && window && !sdlModule->pumpEvents(sdl)) break;  // the window was closed
#endif
      if (&app.activeScene() != sceneSeen) {
        sceneSeen = &app.activeScene();
        if (sceneSeen->name() != scene) {
          scene = sceneSeen->name();
          engine::Log::InfoF("brix-player: scene {0}", scene);
        }
      }
      // The update let the game start: the resource manager is up (the scene "Game" or the
      // login screen comes next).
      if (brix::BrixResMgr* res = brix::BrixResMgr::GetInstance(); res && res->IsInited()) started = true;
      const brix::BrixLuaEngine* host = brix::BrixLuaEngine::Inst();
      if (host && host->mainFailed() && host != failedHost) {
        failedHost = host;
        Say("LuaScripts/Main.lua failed (the error is above): fix it" +
            std::string(dev ? "; the game reloads when you save" : " and start again"));
        if (!dev) {
          exitCode = kExitMainFailed;
          break;
        }
      } else if (host && !host->mainFailed()) {
        failedHost = nullptr;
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
    if (inspector) inspector->Stop();
    if (brix::ZelLog* log = brix::ZelLog::GetInstance()) logFile = log->FilePath();
    if (app.quitRequested()) exitCode = d.quitCode;
    if (exitCode == kExitOk && !started) {
      exitCode = kExitNotStarted;
      Say("the game never started: the run ended on the start scene (see the log file for why)");
    } else if (exitCode == kExitOk && failedHost) {
      exitCode = kExitMainFailed;
    }
    if (opt.strict && exitCode == kExitOk) {
      const uint64_t errors = luab::LuaError::Raised(), missing = brix::BrixResMgr::MissingAssets();
      if (errors || missing) {
        exitCode = kExitStrict;
        Say("--strict: " + std::to_string(errors) + " script error(s) and " + std::to_string(missing) +
            " missing asset(s) in this run (the log has each)");
      }
    }
    engine::Log::InfoF("brix-player: {0} frames, {1:F2} s of game time", engine::time().frameCount,
                       engine::time().time);
  }
  engine::Log::FlushConsole();
  if (!logFile.empty()) std::printf("log file: %s\n", logFile.c_str());
  return exitCode;
}
