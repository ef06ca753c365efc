/*
 * Sets up the canvas scaler on enabling and picks the side it follows, again whenever the
 * rectangle changes size.
 */
#include "ui/SimpleDynamicMatch.h"

#include "engine/Device.h"
#include "engine/SceneObject.h"

namespace brix {

void SimpleDynamicMatch::OnEnable() {
  scaler = GetComponent<engine::CanvasScaler>();
  if (!scaler) return;
  scaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1284, 2778};
  scaler->screenMatchMode = engine::ScreenMatchMode::MatchWidthOrHeight;
  ApplyMatch();
}

void SimpleDynamicMatch::ApplyMatch() {
  engine::CanvasScaler* s = scaler.get();
  if (!s) return;
  const auto& d = engine::device();
  const float h = static_cast<float>(d.screenHeight), w = static_cast<float>(d.screenWidth);
  // A 1080 x 2400 screen has ratio 2.22 and follows the width; 1080 x 1920 has 1.78 and follows
  // the height.
  s->matchWidthOrHeight = (w > 0 && h / w >= refAspect) ? 0.f : 1.f;
  if (s->isActiveAndEnabled()) s->Apply();
}

}  // namespace brix
