#pragma once
// A component kind as the script host handles it: a test of whether a component is of the kind
// (derived kinds count), and how to add one. The lookups by kind id walk scene objects with it.
#include <functional>
#include <string>
#include <vector>

#include "engine/SceneObject.h"

namespace brix {

// Made from the kind's registry declaration (BrixLuaEngine::kComponentTypes).
struct ComponentKind {
  std::string name;
  bool (*is)(const engine::Component*) = nullptr;
  // Empty for kinds that cannot be added on their own (abstract bases).
  std::function<engine::Component*(engine::SceneObject&)> add;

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
