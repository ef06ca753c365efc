#include "engine/ui/Canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/App.h"
#include "engine/AppLocal.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {

// The canvases between their enable and disable hooks (which is what isActiveAndEnabled says),
// so the UI pass of every frame need not search the scenes' objects for them.
std::vector<Canvas*>& LiveCanvases() {
  static auto* live = new std::vector<Canvas*>();  // kept to the end: canvases outlive statics
  return *live;
}

void Forget(Canvas* c) {
  auto& live = LiveCanvases();
  if (auto it = std::find(live.begin(), live.end(), c); it != live.end()) live.erase(it);
}

// Where `c` comes in a search of the scenes (persistent scene first, then the active one, each
// depth first, an object's components in order): the index at each level, or false when `c`
// is in neither scene of `app`.
bool TreePosition(const App& app, const Canvas* c, std::vector<size_t>& path) {
  path.clear();
  const SceneObject* o = c->sceneObject();
  if (!o) return false;
  const auto& comps = o->components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (comps[i].get() == c) path.push_back(i);
  for (; o->parent(); o = o->parent()) {
    const auto& siblings = o->parent()->children();
    size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != o) ++i;
    path.push_back(i);
  }
  App& a = const_cast<App&>(app);
  const Scene* scenes[] = {&a.persistentScene(), &a.activeScene()};
  for (size_t s = 0; s < 2; ++s) {
    const auto& roots = scenes[s]->roots();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == o) {
        path.push_back(i);
        path.push_back(s);
        std::reverse(path.begin(), path.end());
        return true;
      }
  }
  return false;
}

bool AnyLiveCanvasOn(const SceneObject* o) {
  for (Canvas* c : LiveCanvases())
    if (c->sceneObject() == o) return true;
  return false;
}

}  // namespace

Canvas::~Canvas() { Forget(this); }

void Canvas::OnCreate() { EnsureLayoutRect(sceneObject()); }
void Canvas::OnEnable() {
  if (std::find(LiveCanvases().begin(), LiveCanvases().end(), this) == LiveCanvases().end())
    LiveCanvases().push_back(this);
  EnsurePass();
  UpdateRect();
}
void Canvas::OnDisable() { Forget(this); }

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
  Camera* cam = worldCamera.get();
  const bool beforeCamera = renderMode == CanvasRenderMode::ScreenSpaceCamera && cam;
  const bool parented = r->parentLayout() || r->parentTransform();
  const Vector3 centre{screen.x / 2, screen.y / 2, 0};
  // Placed so already (every frame but the first, on a screen that keeps its size): the setters
  // below would only derive the same local position again.
  if (!beforeCamera && !parented && r->anchorMin() == Vector2{0, 0} && r->anchorMax() == Vector2{0, 0} &&
      r->pivot() == Vector2{0.5f, 0.5f} && r->sizeDelta() == screen / s &&
      r->localRotation() == Quaternion::Identity() && r->localScale() == Vector3{s, s, s} &&
      r->anchoredPosition3D() == centre)
    return;
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({0, 0});
  r->SetPivot({0.5f, 0.5f});
  r->SetSizeDelta(screen / s);
  if (beforeCamera) {
    // Scaled so that the canvas fills the camera's view at planeDistance.
    const Transform* ct = cam->sceneObject()->transform();
    float viewHeight =
        cam->orthographic ? cam->orthographicSize * 2
                          : 2 * planeDistance * std::tan(cam->fieldOfView * 0.5f * 3.14159265358979f / 180.f);
    float unit = screen.y > 0 ? viewHeight / screen.y : 1;
    r->SetLocalRotation(ct->rotation());
    r->SetLocalScale({s * unit, s * unit, s * unit});
    r->SetPosition(ct->position() + ct->rotation().Rotate({0, 0, planeDistance}));
    return;
  }
  r->SetLocalRotation(Quaternion::Identity());
  r->SetLocalScale({s, s, s});
  if (parented)
    r->SetPosition({screen.x / 2, screen.y / 2, 0});
  else
    r->SetAnchoredPosition3D(centre);
}

std::vector<Canvas*> Canvas::RootsInDrawOrder() {
  std::vector<Canvas*> roots;
  App* app = App::Get();
  if (!app) return roots;
  static thread_local std::vector<size_t> path, other;  // kept, so a frame allocates nothing here
  for (Canvas* c : LiveCanvases()) {
    if (!c->isActiveAndEnabled() || !TreePosition(*app, c, path)) continue;
    // A root canvas: no live canvas above it (isRootCanvas, without a search of each parent).
    bool root = true;
    for (const SceneObject* p = c->sceneObject()->parent(); p && root; p = p->parent())
      root = !AnyLiveCanvasOn(p);
    if (root) roots.push_back(c);
  }
  if (roots.size() < 2) return roots;
  // By sorting order, and equal ones in the order a search of the scenes meets them.
  std::sort(roots.begin(), roots.end(), [&](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    TreePosition(*app, a, path);
    TreePosition(*app, b, other);
    return path < other;
  });
  return roots;
}

namespace {

// What the UI pass reads besides the placements and the tree that SceneChanges counts: the screen
// and the settings of live canvases and scalers, which code and scripts write as plain fields.
// Layout components read many more, so with any of them about the pass always runs. Each read
// is compared with the value it replaces as it is written, so an unchanged frame copies nothing.
class PassInputs {
 public:
  // True when anything differs from the last read; every read must be whole.
  bool Read() {
    at_ = 0;
    changed_ = SceneChanges::count != changes_;
    changes_ = SceneChanges::count;
    const Device& d = device();
    Put(static_cast<uint64_t>(static_cast<uint32_t>(d.screenWidth)) << 32 |
        static_cast<uint32_t>(d.screenHeight));
    for (const Canvas* c : LiveCanvases()) {
      const Camera* cam = c->worldCamera.get();
      // A canvas before a camera follows the camera's own settings.
      if (c->renderMode == CanvasRenderMode::ScreenSpaceCamera && cam) changed_ = true;
      Put(reinterpret_cast<uintptr_t>(c));
      Put(static_cast<uint64_t>(c->renderMode) << 32 | static_cast<uint32_t>(c->sortingOrder));
      Put(Bits(c->planeDistance));
      Put(reinterpret_cast<uintptr_t>(cam));
    }
    for (const CanvasScaler* sc : CanvasScaler::Live()) {
      Put(reinterpret_cast<uintptr_t>(sc));
      Put(static_cast<uint64_t>(sc->uiScaleMode) << 32 | static_cast<uint32_t>(sc->screenMatchMode));
      Put(Bits(sc->scaleFactor) << 32 | Bits(sc->matchWidthOrHeight));
      Put(Bits(sc->referenceResolution.x) << 32 | Bits(sc->referenceResolution.y));
    }
    if (at_ != fields_.size()) {
      fields_.resize(at_);
      changed_ = true;
    }
    return changed_ || LayoutPresence::Any();
  }

 private:
  static uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
  void Put(uint64_t v) {
    if (at_ == fields_.size()) {
      fields_.push_back(v);
      changed_ = true;
    } else if (fields_[at_] != v) {
      fields_[at_] = v;
      changed_ = true;
    }
    ++at_;
  }

  uint64_t changes_ = 0;
  std::vector<uint64_t> fields_;
  size_t at_ = 0;
  bool changed_ = true;
};

}  // namespace

namespace {
// The UI pass in the render phase. The render step makes it before its own hook, so the pass
// always comes before the drawing.
struct UiPass {
  void Install(App& app, const std::shared_ptr<UiPass>& self) {
    app.KeepUntilEnd(self);
    app.AddPhaseHook(FramePhase::Render, [] { Canvas::UpdateAll(); });
  }
};
}  // namespace

void Canvas::EnsurePass() { AppLocal<UiPass>::Get(); }

void Canvas::UpdateAll() {
  // A pass over what has not changed since the last one would set nothing and call no one: it
  // would find every rectangle placed and derived as it is. A nested pass (from a size listener)
  // always runs and leaves the record alone.
  static int depth = 0;
  static auto* inputs = new PassInputs();  // kept to the end, like the list of live canvases
  if (depth == 0 && !inputs->Read()) return;
  ++depth;
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  const Device& d = device();
  const Vector2 screen{static_cast<float>(d.screenWidth), static_cast<float>(d.screenHeight)};
  const bool layout = LayoutPresence::Any();
  // A buffer kept from frame to frame; a nested pass takes an empty one of its own.
  static thread_local std::vector<CanvasScaler*> kept;
  std::vector<CanvasScaler*> scalers;
  scalers.swap(kept);
  for (Canvas* c : RootsInDrawOrder()) {
    auto ref = Ref<Canvas>(c);
    scalers.clear();
    CanvasScaler::CollectLiveOn(c->sceneObject(), scalers);
    for (CanvasScaler* s : scalers) {
      if (!s->isActiveAndEnabled()) continue;
      // The same factor again would only place the rectangle as UpdateRect below does.
      if (s->GetComponent<Canvas>() == c && c->scaleFactor() == s->ComputeScaleFactor(screen)) continue;
      s->Apply();
    }
    if (!ref) continue;
    c->UpdateRect();
    if (layout) ApplyLayout(c->sceneObject());
    if (auto* r = LayoutRectOf(c)) r->Refresh(true);
  }
  scalers.clear();
  kept.swap(scalers);
}

}  // namespace engine
