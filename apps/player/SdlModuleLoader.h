#pragma once
// Opens the SDL module beside the player (brix-player-sdl.so) the first time a window, a PNG or
// sound is asked for.
#include <string>

#include "engine/render/sdl/SdlModule.h"

namespace player {

// The module's entry points, or nullptr with `why` set when it cannot be opened.
const engine::SdlModule* OpenSdlModule(std::string& why);

}  // namespace player
