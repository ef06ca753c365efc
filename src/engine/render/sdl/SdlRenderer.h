#pragma once
// Draws the UI tree with SDL2: into a window, or offscreen into a PNG file written after every
// frame. Images (sprites, plain colour, horizontal fill), raw images, text labels, masks and
// canvas-group opacity; sprite renderers through the main camera. It also turns the window's
// mouse and touch events into pointer input. Only the windowed player links it.
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

namespace engine {

class SdlRenderer : public Renderer {
 public:
  struct Options {
    bool window = true;   // false: offscreen
    std::string pngPath;  // written after each frame when not empty
    std::string title = "Brix";
    std::string fallbackFont;  // used by labels without a font; "" tries the system's DejaVu Sans
  };
  // Opens the window (or offscreen surface) at the device's screen size. Throws
  // std::runtime_error when SDL cannot start.
  explicit SdlRenderer(Options options);
  ~SdlRenderer() override;

  void Render() override;
  // Hands the pending window events to the input queue; false once the window was closed.
  bool PumpEvents();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
