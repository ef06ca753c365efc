/*
 * Sizes root canvases for the screen and runs the frame's UI pass. UpdateAll takes the roots in
 * drawing order and, for each, applies its scalers, updates its rectangle, then lays out the tree
 * below, since each step reads sizes set by the one before. A canvas is a root when no enabled
 * canvas lies above it, which is worked out anew on each call, so enabling or re-parenting a
 * canvas can change the answer.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiObject.h"

namespace engine {

void Canvas::OnCreate() { EnsureLayoutRect(sceneObject()); }
void Canvas::OnEnable() {
  // Makes sure the render step, which runs the UI pass, exists (headless until a window is set).
  Renderer::Current();
  UpdateRect();
}

void Canvas::SetScaleFactor(float s) {
  // UpdateRect divides by this factor, so zero and negative values are replaced by 1.
  scaleFactor_ = s > 0 ? s : 1;
  UpdateRect();
}

bool Canvas::isRootCanvas() const {
  SceneObject* p = sceneObject() ? sceneObject()->parent() : nullptr;
  for (; p; p = p->parent())
    for (Canvas* c : p->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (SceneObject* p = sceneObject()->parent(); p; p = p->parent())
    for (Canvas* c : p->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) root = c;
  return root;
}

const Camera* Canvas::eventCamera() const {
  const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
  if (root->renderMode == CanvasRenderMode::ScreenSpaceOverlay) return nullptr;
  if (Camera* c = root->worldCamera.get()) return c;
  // A camera canvas without a camera gets nullptr, in line with UpdateRect, which then places it
  // as if drawn over the screen.
  return root->renderMode == CanvasRenderMode::WorldSpace ? Camera::Main() : nullptr;
}

void Canvas::UpdateRect() {
  SceneObject* o = sceneObject();
  if (!o || !isRootCanvas()) return;
  LayoutRect* r = EnsureLayoutRect(o);
  if (renderMode == CanvasRenderMode::WorldSpace) return;
  const Device& d = device();
  Vector2 screen{static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight)};
  float s = scaleFactor_;
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({0, 0});
  r->SetPivot({0.5f, 0.5f});
  // The division here and the scale set below cancel out: a 1920-pixel screen at factor 2 gives
  // 960 units, drawn at scale 2 to cover 1920.
  r->SetSizeDelta(screen / s);
  Camera* cam = worldCamera.get();
  if (renderMode == CanvasRenderMode::ScreenSpaceCamera && cam) {
    // Scaled so that the canvas fills the camera's view at planeDistance.
    const Transform* ct = cam->sceneObject()->transform();
    // orthographicSize is half the view's height. In perspective, a 60 degree field of view at
    // distance 100 gives 2 * 100 * tan(30 degrees), about 115.5 world units.
    float viewHeight =
        cam->orthographic ? cam->orthographicSize * 2
                          : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * 3.14159265358979f / 180.f);
    // World units per screen pixel, or 1 when the screen has no height to divide by.
    float unit = screen.y > 0 ? viewHeight / screen.y : 1;
    r->SetLocalRotation(ct->rotation());
    r->SetLocalScale({s * unit, s * unit, s * unit});
    r->SetPosition(ct->position() + ct->rotation().Rotate({0, 0, planeDistance}));
    return;
  }
  r->SetLocalRotation(Quaternion::Identity());
  r->SetLocalScale({s, s, s});
  if (r->parentLayout() || r->parentTransform())
    r->SetPosition({screen.x / 2, screen.y / 2, 0});
  else
    r->SetAnchoredPosition3D({screen.x / 2, screen.y / 2, 0});
}

std::vector<Canvas*> Canvas::RootsInDrawOrder() {
  std::vector<Canvas*> roots;
  App* app = App::Get();
  if (!app) return roots;
  for (Canvas* c : app->FindObjectsOfType<Canvas>())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
  // Canvases with equal sorting orders keep the order in which they were found.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

void Canvas::UpdateAll() {
  for (Canvas* c : RootsInDrawOrder()) {
    auto ref = Ref<Canvas>(c);
    for (CanvasScaler* s : c->sceneObject()->GetComponents<CanvasScaler>())
      if (s->isActiveAndEnabled()) s->Apply();
    // Skips the rest if the canvas no longer exists once its scalers have run.
    if (!ref) continue;
    c->UpdateRect();
    ApplyLayout(c->sceneObject());
    if (auto* r = LayoutRectOf(c)) r->Refresh(true);
  }
}

}  // namespace engine
