#pragma once
// Opacity, interactivity and pointer blocking for an object and everything below it. Groups
// multiply down the tree until one that ignores its parent groups.
#include "engine/Component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Behaviour {
 public:
  std::string TypeName() const override { return "CanvasGroup"; }

  float alpha = 1;
  bool interactable = true;
  bool blocksPointers = true;  // false: pointers pass through to what lies behind
  bool ignoreParentGroups = false;

  // What the groups on `o` and above it make of it.
  static float EffectiveAlpha(const SceneObject* o);
  static bool AllowsInteraction(const SceneObject* o);
  static bool BlocksPointers(const SceneObject* o);
};

}  // namespace engine
