#pragma once
// The behaviour on the root of every cell of a DynamicScrollView: the handle through which the
// list places the cell.
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class LayoutRect;
}

namespace brix {

class DynamicScrollViewCell : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "DynamicScrollViewCell"; }

  engine::Ref<engine::LayoutRect> rectTrans;

  void SetRectTrans(engine::LayoutRect* rect) { rectTrans = rect; }
  // The cell's anchored 3-D position inside the list's content rectangle.
  void UpdatePosition(engine::Vector3 position);
};

}  // namespace brix
