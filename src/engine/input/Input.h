#pragma once
// Pointer and text input of the running app. Platform backends (the window) and tests queue
// what happened; the frame's input step hands it to the pointer dispatcher in order.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/input/PointerEvent.h"

namespace engine {

class App;

struct PointerAction {
  enum class Kind { Down, Move, Up, Text };
  Kind kind = Kind::Move;
  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vector2 position;
  std::string text;  // Kind::Text: typed text; "\b" deletes a character, "\n" ends the edit
};

// What the input step hands the queued actions to, in order: the UI's pointer dispatcher
// (engine/ui/PointerDispatcher.h), which the folder above this one defines.
class PointerActionHandler {
 public:
  virtual ~PointerActionHandler() = default;
  virtual void Process(const std::vector<PointerAction>& actions) = 0;
};

// The handler a running app's input starts with; defined with the UI's pointer dispatcher
// (ui/PointerDispatcher.cpp), so the input step needs to know nothing of the UI.
std::shared_ptr<PointerActionHandler> MakePointerDispatcher();

class Input {
 public:
  // The running app's input; nullptr when no app runs.
  static Input* Get();

  // Pointer 0 is the mouse, which stays where it was released; other ids are touches, which
  // leave the screen when released.
  void PointerDown(Vector2 screen, PointerButton button = PointerButton::Left, int pointerId = 0);
  void PointerMove(Vector2 screen, int pointerId = 0);
  void PointerUp(Vector2 screen, PointerButton button = PointerButton::Left, int pointerId = 0);
  // A press and release at one point, in one frame.
  void Tap(Vector2 screen, int pointerId = 0);
  void TypeText(std::string text);

  // Where the pointer was last seen and whether it is held, as of the last input step.
  Vector2 pointerPosition(int pointerId = 0) const;
  bool pointerHeld(int pointerId = 0) const;

  // Takes the queued actions (the input step does this each frame).
  std::vector<PointerAction> TakeQueue();

  // The dispatcher that turns this input into pointer events (PointerDispatcher::Current() gives
  // it as the UI's type).
  PointerActionHandler& dispatcher() { return *dispatcher_; }

  void Install(App& app, const std::shared_ptr<Input>& self);

 private:
  struct Seen {
    int id;
    Vector2 position;
    bool held;
  };
  Seen& SeenFor(int pointerId);
  std::vector<PointerAction> queue_;
  std::vector<Seen> seen_;
  std::shared_ptr<PointerActionHandler> dispatcher_;
};

}  // namespace engine
