/*
 * Hands each pointer event to the script callback of the same kind through one shared helper.
 */
#include "ui/UIPointHandler.h"

namespace brix {

namespace {
// Unset callbacks are skipped, because calling an empty std::function throws
// std::bad_function_call.
void Relay(const PointerCallback& fn, engine::PointerEvent& e) {
  if (fn) fn(e);
}
}  // namespace

void UIPointHandler::OnPointerClick(engine::PointerEvent& e) { Relay(onClick, e); }
void UIPointHandler::OnPointerDown(engine::PointerEvent& e) { Relay(onDown, e); }
void UIPointHandler::OnPointerUp(engine::PointerEvent& e) { Relay(onUp, e); }
void UIPointHandler::OnPointerEnter(engine::PointerEvent& e) { Relay(onEnter, e); }
void UIPointHandler::OnPointerExit(engine::PointerEvent& e) { Relay(onExit, e); }
void UIPointHandler::OnPointerMove(engine::PointerEvent& e) { Relay(onMove, e); }

}  // namespace brix
