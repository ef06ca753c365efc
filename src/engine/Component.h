#pragma once
// Components live on scene objects. Behaviours add an enabled flag and the life-cycle hooks:
//   OnCreate      once, inside AddComponent when the object is active, else when it first becomes active
//   OnEnable      each time it becomes active and enabled
//   OnFirstFrame  once, before its first OnFrame
//   OnFrame       every frame while active and enabled
//   OnLateFrame   every frame, after all OnFrame calls and frame tasks
//   OnDisable     each time it stops being active and enabled
//   OnDestroy     once, when destroyed (only when OnCreate ran)
// A failure thrown from a hook is logged at exception level; the frame goes on.
#include <string>

#include "engine/Object.h"
#include "engine/Task.h"

namespace engine {

class SceneObject;

class Component : public Object {
 public:
  SceneObject* sceneObject() const { return owner_; }
  // The component kind's name, as templates and scripts write it.
  virtual std::string TypeName() const;

  template <class T>
  T* GetComponent() const;

  // Made at run time by another component of the object, which makes it again in a copy: not part
  // of the object's data, so copies and written templates leave it out.
  bool madeAtRunTime = false;

 private:
  friend class SceneObject;
  friend class App;
  SceneObject* owner_ = nullptr;
};

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Starts a frame task hosted here; its first step runs before this returns.
  TaskRef StartTask(Task task);
  void StopAllTasks();

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  // The base versions take the behaviour off the loop's list: its kind has no per-frame work
  // (an override must not call them).
  virtual void OnFrame();
  virtual void OnLateFrame();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class App;
  friend class SceneObject;
  bool enabled_ = true;
  bool created_ = false;  // OnCreate ran
  bool started_ = false;  // OnFirstFrame ran
  bool live_ = false;     // OnEnable ran without a matching OnDisable
  bool startQueued_ = false;
  bool noFrameHook_ = false;
  bool noLateHook_ = false;
  int32_t frameSlot_ = -1;  // index in the app's per-frame list, or -1
  int32_t lateSlot_ = -1;   // index in the app's after-update list, or -1
  int32_t tasks_ = 0;       // tasks hosted here that have not ended
};

}  // namespace engine
