#pragma once
// Draws the UI tree with SDL2: into a window, or offscreen into a PNG file written after the
// frames asked for. Images (sprites, plain colour, horizontal fill), raw images, text labels, masks and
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
    std::string pngPath;  // written after each frame when not empty (see SetPngPath)
    std::string title = "Brix";
    std::string fallbackFont;  // used by labels without a font; "" tries the system's DejaVu Sans
    // Draws the characters a label's font lacks (Chinese, Japanese, Korean); "" tries the
    // system's WenQuanYi Micro Hei.
    std::string cjkFont;
  };
  // Opens the window (or offscreen surface) at the device's screen size; a window larger than
  // the display is scaled down to fit while the game keeps its screen size. Throws
  // std::runtime_error when SDL cannot start.
  explicit SdlRenderer(Options options);
  ~SdlRenderer() override;

  // "" when a window can be opened, else why not ("no display found: ...").
  static std::string FindDisplay();

  // The PNG written after the next frames; "" writes none, and offscreen then draws nothing.
  // The file is replaced whole, never seen half-written.
  void SetPngPath(std::string path);

  void Render() override;
  // Hands the pending window events to the input queue; false once the window was closed.
  bool PumpEvents();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
