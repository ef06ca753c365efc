#pragma once
// Passes the six pointer events of its UI object on to script callbacks. Scripts may also call
// the six entry points themselves with an event record.
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/input/PointerEvent.h"

namespace brix {

using PointerCallback = std::function<void(engine::PointerEvent&)>;

class UIPointHandler : public engine::Behaviour,
                       public engine::PointerClickHandler,
                       public engine::PointerDownHandler,
                       public engine::PointerUpHandler,
                       public engine::PointerEnterHandler,
                       public engine::PointerExitHandler,
                       public engine::PointerMoveHandler {
 public:
  std::string TypeName() const override { return "UIPointHandler"; }

  // Each is called, when set, with the event of its kind.
  PointerCallback onClick;
  PointerCallback onDown;
  PointerCallback onUp;
  PointerCallback onEnter;
  PointerCallback onExit;
  PointerCallback onMove;

  void OnPointerClick(engine::PointerEvent& e) override;
  void OnPointerDown(engine::PointerEvent& e) override;
  void OnPointerUp(engine::PointerEvent& e) override;
  void OnPointerEnter(engine::PointerEvent& e) override;
  void OnPointerExit(engine::PointerEvent& e) override;
  void OnPointerMove(engine::PointerEvent& e) override;
};

}  // namespace brix
