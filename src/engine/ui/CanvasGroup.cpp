#include "engine/ui/CanvasGroup.h"

#include "engine/SceneObject.h"

namespace engine {

namespace {
// Calls `f` for each enabled group from `o` upwards until one that ignores its parents; `f`
// returns false to stop early.
template <class F>
void ForGroups(const SceneObject* o, F&& f) {
  for (; o; o = o->parent())
    for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (!g->isActiveAndEnabled()) continue;
      if (!f(*g) || g->ignoreParentGroups) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject* o) {
  float a = 1;
  ForGroups(o, [&](const CanvasGroup& g) {
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject* o) {
  bool ok = true;
  ForGroups(o, [&](const CanvasGroup& g) { return ok = g.interactable; });
  return ok;
}

bool CanvasGroup::BlocksPointers(const SceneObject* o) {
  bool ok = true;
  ForGroups(o, [&](const CanvasGroup& g) { return ok = g.blocksPointers; });
  return ok;
}

}  // namespace engine
