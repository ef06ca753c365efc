#pragma once
// A component kind as the script host handles it: a test of whether a component is of the kind
// (derived kinds count), and how to add one. The lookups by kind id walk scene objects with it.
#include <type_traits>
#include <vector>

#include "engine/SceneObject.h"

namespace brix {

struct ComponentKind {
  const char* name = "";
  bool (*is)(const engine::Component*) = nullptr;
  // nullptr for kinds that cannot be added on their own (abstract bases).
  engine::Component* (*add)(engine::SceneObject&) = nullptr;

  template <class T>
  static ComponentKind Of(const char* name) {
    ComponentKind k;
    k.name = name;
    k.is = [](const engine::Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
    if constexpr (!std::is_abstract_v<T>)
      k.add = [](engine::SceneObject& o) -> engine::Component* { return o.AddComponent<T>(); };
    return k;
  }

  // The first live component of the kind on `o`, or nullptr.
  engine::Component* First(const engine::SceneObject& o) const;
  // `o`, then its parents; inactive objects only when `includeInactive`.
  engine::Component* InParent(const engine::SceneObject& o, bool includeInactive) const;
  // `o`, then its descendants depth first; inactive objects only when `includeInactive`.
  engine::Component* InChildren(const engine::SceneObject& o, bool includeInactive) const;
  void AllInChildren(const engine::SceneObject& o, bool includeInactive,
                     std::vector<engine::Component*>& out) const;
};

}  // namespace brix
