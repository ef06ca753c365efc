/*
 * Loads the SDL module on the first call and keeps the outcome, entry points or failure text, for
 * later calls.
 */
#include "player/SdlModuleLoader.h"

#include "player/ModuleLoader.h"

namespace player {

const engine::SdlModule* OpenSdlModule(std::string& why) {
  static const engine::SdlModule* module = nullptr;
  static std::string failure;
  if (module || !failure.empty()) {
    why = failure;
    return module;
  }
  using Entry = const engine::SdlModule* (*)();
  if (auto entry =
          reinterpret_cast<Entry>(OpenModuleEntry("brix-player-sdl.so", kBrixSdlModuleSymbol, failure)))
    module = entry();
  // A null module needs a text here, or the next call would try again.
  if (!module && failure.empty()) failure = "the SDL module gave no entry points";
  why = failure;
  return module;
}

}  // namespace player
