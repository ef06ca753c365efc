/*
 * Turns the device's screen size into a scale factor and hands it to the canvas on the same
 * object. Enabling a scaler applies its factor at once and enters it in a shared list, from which
 * the UI pass can find it again; disabling takes it out and puts the canvas back to 1.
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
  // A size of zero or less gives no usable ratio or logarithm, so the factor stays 1.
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
      // With an 800x600 reference and a 1600x600 screen, w is 2 and h is 1; m = 0.5 gives 2^0.5,
      // about 1.41.
      float lw = std::log2(w), lh = std::log2(h);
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

namespace {
// The scalers between their enable and disable hooks, for the UI pass of every frame.
std::vector<CanvasScaler*>& LiveScalers() {
  static auto* live = new std::vector<CanvasScaler*>();  // kept to the end: scalers outlive statics
  return *live;
}
void Forget(CanvasScaler* s) { std::erase(LiveScalers(), s); }
size_t IndexOn(const SceneObject* o, const CanvasScaler* s) {
  const auto& comps = o->components();
  size_t i = 0;
  while (i < comps.size() && comps[i].get() != s) ++i;
  return i;
}
}  // namespace

CanvasScaler::~CanvasScaler() { Forget(this); }

const std::vector<CanvasScaler*>& CanvasScaler::Live() { return LiveScalers(); }

void CanvasScaler::CollectLiveOn(const SceneObject* o, std::vector<CanvasScaler*>& out) {
  const size_t first = out.size();
  for (CanvasScaler* s : LiveScalers())
    if (s->sceneObject() == o && s->isActiveAndEnabled()) out.push_back(s);
  // Sorts just the part added here; what the caller already had in `out` keeps its place.
  if (out.size() - first > 1)
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [o](const CanvasScaler* a, const CanvasScaler* b) { return IndexOn(o, a) < IndexOn(o, b); });
}

void CanvasScaler::OnEnable() {
  // Removing first keeps a scaler from being listed twice.
  Forget(this);
  LiveScalers().push_back(this);
  Apply();
}

void CanvasScaler::OnDisable() {
  Forget(this);
  if (Canvas* c = GetComponent<Canvas>()) c->SetScaleFactor(1);
}

}  // namespace engine
