#pragma once
// Sets the scale factor of the canvas on the same object: a constant factor, or one that follows
// the screen's size against a reference resolution.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
// With ScaleWithScreenSize: follow width and height in the proportion `matchWidthOrHeight`
// (0 width, 1 height, on a logarithmic scale), or take the smaller (Expand) or larger (Shrink)
// of the two factors.
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class CanvasScaler : public Behaviour {
 public:
  std::string TypeName() const override { return "CanvasScaler"; }

  CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
  float scaleFactor = 1;  // ConstantPixelSize
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;

  // The factor for a screen of this size.
  float ComputeScaleFactor(Vector2 screen) const;
  // Applies the factor for the device's screen to the canvas.
  void Apply();

  ~CanvasScaler() override;
  // Appends the live (active and enabled) scalers of `o` in component order.
  static void CollectLiveOn(const SceneObject* o, std::vector<CanvasScaler*>& out);
  // Every live scaler, in the order they became live.
  static const std::vector<CanvasScaler*>& Live();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
