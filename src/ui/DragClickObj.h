#pragma once
// Reports a click on its UI object with where it landed: the screen position and the same point
// in the object's own rectangle.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/input/PointerEvent.h"

namespace engine {
class LayoutRect;
}

namespace brix {

class DragClickObj : public engine::Behaviour, public engine::PointerClickHandler {
 public:
  std::string TypeName() const override { return "DragClickObj"; }

  engine::Ref<engine::LayoutRect> rectTrans;  // its own rectangle, taken on the first frame
  // (screen x, screen y, local x, local y), when set.
  std::function<void(float, float, float, float)> onClickPos;

  void OnPointerClick(engine::PointerEvent& e) override;

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
