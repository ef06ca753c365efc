#pragma once
// The SDL renderer and sound as one table of entry points. The player opens them as a module only
// when it draws or plays sound, so a headless run never loads SDL and the libraries behind it;
// the module takes the engine from the program that opens it.
#include <memory>
#include <string>

#include "engine/audio/AudioOutput.h"
#include "engine/render/sdl/SdlRenderer.h"

namespace engine {

struct SdlModule {
  std::string (*findDisplay)();
  // Throw std::runtime_error as the constructors of SdlRenderer and SdlAudio do.
  std::unique_ptr<Renderer> (*makeRenderer)(SdlRenderer::Options options);
  std::unique_ptr<AudioOutput> (*makeAudio)();
  // For a renderer this module made.
  void (*setPngPath)(Renderer* renderer, std::string path);
  bool (*pumpEvents)(Renderer* renderer);
};

}  // namespace engine

// The module's one exported symbol.
extern "C" const engine::SdlModule* BrixSdlModule();
inline constexpr const char* kBrixSdlModuleSymbol = "BrixSdlModule";
