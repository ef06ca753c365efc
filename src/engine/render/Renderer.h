#pragma once
// What draws a frame. The app's render step runs the installed renderer after the UI pass; the
// headless one (tests, servers, the default) draws nothing.
#include <memory>

namespace engine {

class App;

class Renderer {
 public:
  virtual ~Renderer() = default;
  // Draws the loaded scenes; called once per frame in the render step.
  virtual void Render() = 0;

  // Makes `r` the running app's renderer (replacing the one before); nullptr: headless.
  static void Install(std::unique_ptr<Renderer> r);
  // The running app's renderer; the headless one until another is installed.
  static Renderer* Current();
  // Frames drawn since the renderer was installed.
  static long framesDrawn();
};

class HeadlessRenderer : public Renderer {
 public:
  void Render() override {}
};

}  // namespace engine
