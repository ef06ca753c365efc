#pragma once
// Lets pointers hit the graphics of the canvas on the same object. A canvas without one is
// drawn but never receives pointer events.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas;
class Graphic;

struct PointerHit {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;  // the root canvas it belongs to
  int depth = 0;             // draw order inside that canvas: higher is in front
};

class PointerHitTester : public Behaviour {
 public:
  std::string TypeName() const override { return "PointerHitTester"; }

  // Appends the graphics under the screen point, in any order (the dispatcher sorts them).
  // Skipped: graphics that are off, do not receive pointers, lie outside an enabled mask above
  // them, or sit under a canvas group that lets pointers through.
  void Raycast(Vector2 screen, std::vector<PointerHit>& out) const;
};

}  // namespace engine
