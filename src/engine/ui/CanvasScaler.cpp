/*
 * Computes a scale factor from the device's screen size and hands it to the canvas on the same
 * object, whose rectangle is updated at once. Disabling the scaler puts the factor back to 1.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
  if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor;
  // Guards the divisions below and keeps the logarithms' arguments above zero.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  float w = screen.x / referenceResolution.x, h = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(w, h);
    case ScreenMatchMode::Shrink:
      return std::max(w, h);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
      // Blending on a log scale keeps a 2x wider and a 2x taller screen symmetric.
      float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
      float lw = std::log2(w), lh = std::log2(h);
      // With w = 2, h = 0.5 and m = 0.5 the logarithms 1 and -1 cancel and give 2^0 = 1, where a
      // plain average would give 1.25.
      return std::pow(2.f, lw + (lh - lw) * m);
    }
  }
}

void CanvasScaler::Apply() {
  Canvas* c = GetComponent<Canvas>();
  if (!c) return;
  const Device& d = device();
  c->SetScaleFactor(
      ComputeScaleFactor({static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight)}));
}

void CanvasScaler::OnDisable() {
  if (Canvas* c = GetComponent<Canvas>()) c->SetScaleFactor(1);
}

}  // namespace engine
