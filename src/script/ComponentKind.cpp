/*
 * Searches a scene object, its ancestors or its descendants for live components that pass the
 * kind's test.
 */
#include "script/ComponentKind.h"

namespace brix {

engine::Component* ComponentKind::First(const engine::SceneObject& o) const {
  for (const auto& c : o.components())
    if (!c->IsDestroyed() && is(c.get())) return c.get();
  return nullptr;
}

engine::Component* ComponentKind::InParent(const engine::SceneObject& o, bool includeInactive) const {
  // An inactive object is skipped, not a stopping point, since an ancestor further up may still be
  // active.
  for (const engine::SceneObject* p = &o; p; p = p->parent())
    if (includeInactive || p->activeInHierarchy())
      if (auto* c = First(*p)) return c;
  return nullptr;
}

engine::Component* ComponentKind::InChildren(const engine::SceneObject& o, bool includeInactive) const {
  // Ends the whole branch: below an inactive object nothing is active in the hierarchy.
  if (!includeInactive && !o.activeInHierarchy()) return nullptr;
  if (auto* c = First(o)) return c;
  for (const auto& ch : o.children())
    if (auto* c = InChildren(*ch, includeInactive)) return c;
  return nullptr;
}

void ComponentKind::AllInChildren(const engine::SceneObject& o, bool includeInactive,
                                  std::vector<engine::Component*>& out) const {
  // Appends to out without clearing it, parents before their children.
  if (!includeInactive && !o.activeInHierarchy()) return;
  for (const auto& c : o.components())
    if (!c->IsDestroyed() && is(c.get())) out.push_back(c.get());
  for (const auto& ch : o.children()) AllInChildren(*ch, includeInactive, out);
}

}  // namespace brix
