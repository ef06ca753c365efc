#pragma once
// Turns queued pointer actions into pointer events on UI objects: hit testing front to back
// through the canvases, press, release and click, enter and exit, move, and drags that begin
// once the pointer has moved dragThreshold pixels from the press.
#include <map>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class TextInputField;

class PointerDispatcher final : public PointerActionHandler {
 public:
  float dragThreshold = 10;  // pixels
  double doubleClickTime = 0.3;

  // The running app's dispatcher (its input's), or nullptr when no app runs.
  static PointerDispatcher* Current();

  void Process(const std::vector<PointerAction>& actions) override;
  // The front-most object under a screen point, or nullptr.
  static SceneObject* HitObject(Vector2 screen);

  // The text field that receives typed text; switching it ends the edit of the one before.
  void Focus(TextInputField* field);
  TextInputField* focused() const;

 private:
  struct State {
    PointerEvent e;
    bool held = false;
    std::vector<Ref<SceneObject>> hovered;
  };
  State& StateFor(int id);
  void Move(State& s, Vector2 pos, bool force);
  void Down(State& s, const PointerAction& a);
  void Up(State& s, const PointerAction& a);
  void Drag(State& s);
  void EnterExit(State& s, SceneObject* target);

  std::map<int, State> states_;
  Ref<TextInputField> focused_;
};

}  // namespace engine
