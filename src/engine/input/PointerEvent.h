#pragma once
// The record of one pointer event, and the interfaces a component implements to receive one.
// Events go to the front-most UI object under the pointer, or to the nearest object above it
// whose components handle that event (enter and exit go to each object the pointer moves onto
// or off).
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class SceneObject;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEvent {
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vector2 position;       // screen pixels, origin at the lower left
  Vector2 delta;          // since the previous event of this pointer
  Vector2 pressPosition;  // where the press began
  double clickTime = 0;   // real time of the last click
  int clickCount = 0;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  Ref<SceneObject> pointerEnter;     // the object under the pointer that received enter
  Ref<SceneObject> pointerPress;     // the object that received the press
  Ref<SceneObject> rawPointerPress;  // the object hit by the press, handler or not
  Ref<SceneObject> pointerDrag;      // the object that receives the drag
  Ref<SceneObject> hitObject;        // the front-most object under the pointer now
};

struct PointerClickHandler {
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEvent& e) = 0;
};
struct PointerDownHandler {
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEvent& e) = 0;
};
struct PointerUpHandler {
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEvent& e) = 0;
};
struct PointerEnterHandler {
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEvent& e) = 0;
};
struct PointerExitHandler {
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEvent& e) = 0;
};
struct PointerMoveHandler {
  virtual ~PointerMoveHandler() = default;
  virtual void OnPointerMove(PointerEvent& e) = 0;
};
// Called on the drag target at the press, before any drag; may switch off the drag threshold.
struct PotentialDragHandler {
  virtual ~PotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEvent& e) = 0;
};
struct BeginDragHandler {
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEvent& e) = 0;
};
struct DragHandler {
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEvent& e) = 0;
};
struct EndDragHandler {
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEvent& e) = 0;
};

}  // namespace engine
