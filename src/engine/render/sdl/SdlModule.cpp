/*
 * Fills the table of entry points with plain functions that create the SDL renderer and audio
 * output or forward to the renderer. The downcasts are unchecked, so the renderer passed in must
 * be an SdlRenderer.
 */
#include "engine/render/sdl/SdlModule.h"

#include "engine/audio/sdl/SdlAudio.h"
#include "engine/render/sdl/SdlRenderer.h"

namespace engine {
namespace {

std::unique_ptr<Renderer> MakeRenderer(SdlRenderer::Options o) {
  return std::make_unique<SdlRenderer>(std::move(o));
}
std::unique_ptr<AudioOutput> MakeAudio() { return std::make_unique<SdlAudio>(); }
void SetPngPath(Renderer* r, std::string path) { static_cast<SdlRenderer*>(r)->SetPngPath(std::move(path)); }
bool PumpEvents(Renderer* r) { return static_cast<SdlRenderer*>(r)->PumpEvents(); }

constexpr SdlModule kModule{&SdlRenderer::FindDisplay, &MakeRenderer, &MakeAudio, &SetPngPath, &PumpEvents};

}  // namespace
}  // namespace engine

extern "C" const engine::SdlModule* BrixSdlModule() { return &engine::kModule; }
