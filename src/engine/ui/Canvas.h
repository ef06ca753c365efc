#pragma once
// The root of a UI drawing tree. A root canvas drawn over the screen sizes its rectangle to the
// screen (divided by its scale factor) with world units equal to screen pixels, so pointer
// positions need no conversion; a canvas in front of a camera sits at planeDistance before it;
// a world canvas keeps the rectangle it is given. Canvases draw in increasing sorting order.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {

class Camera;
class LayoutRect;

enum class CanvasRenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Behaviour {
 public:
  ~Canvas() override;
  std::string TypeName() const override { return "Canvas"; }

  CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;  // the camera of a camera or world canvas
  float planeDistance = 100;
  int sortingOrder = 0;

  // Set by the canvas scaler on the same object; 1 without one.
  float scaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float s);

  bool isRootCanvas() const;
  Canvas* rootCanvas();
  // The camera through which screen points reach this canvas; nullptr when drawn over the screen.
  const Camera* eventCamera() const;

  // Sizes and places a root canvas's rectangle for the current screen.
  void UpdateRect();

  // The per-frame UI pass: canvas scalers, root rectangles and layout components, for every
  // enabled canvas of the loaded scenes.
  static void UpdateAll();
  // Makes the running app run UpdateAll in its render step, before a renderer draws; the first
  // live canvas does this, and so does the render step when it is made.
  static void EnsurePass();
  // Enabled root canvases, back to front (the order they draw in).
  static std::vector<Canvas*> RootsInDrawOrder();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float scaleFactor_ = 1;
};

}  // namespace engine
