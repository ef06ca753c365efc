/*
 * Collects the graphics under a screen point by testing each one below the canvas, from its own
 * switches and rectangle up to the groups and masks above it. Nothing is reported while the canvas
 * is missing or off.
 */
#include "engine/ui/PointerHitTester.h"

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {
// The walk starts at the object itself, so a mask beside the graphic counts too. A mask without a
// layout rectangle clips nothing.
bool InsideMasks(const SceneObject* o, Vector2 screen, const Camera* cam) {
  for (; o; o = o->parent())
    for (Mask* m : o->GetComponents<Mask>()) {
      if (!m->isActiveAndEnabled()) continue;
      LayoutRect* r = LayoutRectOf(m);
      if (r && !r->ContainsScreenPoint(screen, cam)) return false;
    }
  return true;
}
}  // namespace

void PointerHitTester::Raycast(Vector2 screen, std::vector<PointerHit>& out) const {
  Canvas* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->isActiveAndEnabled()) return;
  Canvas* root = canvas->rootCanvas();
  const Camera* cam = canvas->eventCamera();
  auto graphics = sceneObject()->GetComponentsInChildren<Graphic>();  // draw order
  for (size_t i = 0; i < graphics.size(); ++i) {
    Graphic* g = graphics[i];
    if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
    LayoutRect* r = g->rectTransform();
    Vector2 local;
    if (!r || !r->ScreenPointToLocalPoint(screen, cam, local)) continue;
    if (!r->rect().Contains(local) || !g->HitsLocalPoint(local)) continue;
    if (!CanvasGroup::BlocksPointers(g->sceneObject())) continue;
    if (!InsideMasks(g->sceneObject(), screen, cam)) continue;
    // The index counts skipped graphics as well, so depth keeps the draw order but may have gaps.
    out.push_back({g, root, static_cast<int>(i)});
  }
}

}  // namespace engine
