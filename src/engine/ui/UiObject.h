#pragma once
// Helpers shared by the UI controls.
#include "engine/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

class Camera;

// The object's layout rectangle, put in place of its plain Transform when it has none yet.
LayoutRect* EnsureLayoutRect(SceneObject* o);

// The layout rectangle of a component's object, or nullptr.
inline LayoutRect* LayoutRectOf(const Component* c) {
  return c && c->sceneObject() ? dynamic_cast<LayoutRect*>(c->sceneObject()->transform()) : nullptr;
}

// Gives `child` a new parent (nullptr: a root of its scene) while keeping where it is in the world:
// position, rotation and scale are rewritten relative to the new parent.
void SetParentKeepingWorld(SceneObject* child, SceneObject* parent);

// The camera through which screen points reach the canvas above `c`; nullptr for UI drawn over
// the screen (or outside any canvas).
const Camera* EventCameraFor(const Component* c);

}  // namespace engine
