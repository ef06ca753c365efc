#pragma once
// The player's command line.
#include <cstdint>
#include <string>

#include "engine/Device.h"

namespace player {

struct Options {
  std::string package;
  std::string data;
  engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
  int language = static_cast<int>(engine::LanguageId::English);
  int width = 1080, height = 1920;
  int64_t frames = -1;
  double seconds = -1;
  int fps = 60;
  bool fast = false;    // do not pace frames to the wall clock
  bool quiet = false;   // no log lines on standard error
  bool window = false;  // draw into a window
  std::string png;      // draw offscreen into this PNG after every frame
  bool sound = false;   // open the audio device without a window too
};

// Fills `opt`; returns -1 to go on, or the exit code to end with (after --help, --version or an
// error, which it has printed).
int Parse(int argc, char** argv, Options& opt);

}  // namespace player
