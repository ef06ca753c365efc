#pragma once
// The player's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Device.h"
#include "engine/Log.h"

namespace player {

// The player's exit statuses; --help lists them. A game that quits by itself ends with the code
// it gives.
enum Exit : int {
  kExitOk = 0,
  kExitUsage = 2,         // a bad command line
  kExitPackage = 3,       // the package or the data folder cannot be used
  kExitNoAppConfig = 4,   // the package has no app configuration for the platform
  kExitBadAppConfig = 5,  // the app configuration is not valid JSON for its record
  kExitNoGameScene = 6,   // the package has no scene "Game"
  kExitMainFailed = 7,    // LuaScripts/Main.lua is missing or failed
  kExitNotStarted = 8,    // the run ended before the game started (start scene, update box)
  kExitContentBuild = 9,  // a content source folder does not build
  kExitNoDisplay = 10,    // --window without a display
  kExitStrict = 11,       // --strict, and a script error or a missing asset happened
};

// What the console shows of the shell's fixed messages: as written, in English, or both.
enum class ConsoleTexts { Original, English, Both };

struct Options {
  std::string package;
  std::string data;
  engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
  int language = static_cast<int>(engine::LanguageId::English);
  int width = 1080, height = 1920;
  int64_t frames = -1;
  double seconds = -1;
  int fps = 60;
  bool fast = false;      // do not pace frames to the wall clock
  bool quiet = false;     // no log lines on standard error
  bool window = false;    // draw into a window (asked for with --window)
  bool headless = false;  // no window even in development mode
  bool dev = false;       // development mode: --dev, or a content source folder as --package
  engine::LogLevel consoleLevel = engine::LogLevel::Info;
  std::string png;                   // draw offscreen into this PNG after every frame
  std::vector<int64_t> pngAt;        // only after these frames (1-based), into numbered files
  bool apiReference = false;         // print the script API reference instead of running
  bool componentsReference = false;  // print the component kinds' reference instead of running
  std::string format = "markdown";   // of the reference: markdown or lua
  bool sound = false;                // open the audio device without a window too
  int inspectPort = -1;              // --inspect: the inspector's port (0: any free one); -1: no inspector
  bool strict = false;               // a script error or a missing asset ends the run with kExitStrict
  double scriptTimeLimit = -1;       // seconds; 0 none; -1: 5 in development mode, else none
  std::optional<ConsoleTexts> consoleTexts;  // none: both unless the device language is Chinese
};

// Fills `opt`; returns -1 to go on, or the exit code to end with (after --help, --version or an
// error, which it has printed).
int Parse(int argc, char** argv, Options& opt);

// The PNG file of frame `frame` for --png-at: "shot.png" gives "shot-12.png".
std::string NumberedPng(const std::string& png, int64_t frame);

}  // namespace player
