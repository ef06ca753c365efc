/*
 * Switches behaviours on and off, and hands their frame hooks and tasks to the running app.
 */
#include "engine/App.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace engine {

std::string Component::TypeName() const { return DemangledName(typeid(*this)); }

bool Behaviour::isActiveAndEnabled() const { return live_; }

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  SceneObject* o = sceneObject();
  // The flag is already stored, though no hook runs on an inactive object or before OnCreate.
  if (!o || IsDestroyed() || !o->activeInHierarchy() || !created_) return;
  App& app = App::Current();
  if (on && !live_) {
    // live_ changes before OnEnable runs, so a hook that calls SetEnabled(false) takes the other
    // branch properly.
    live_ = true;
    app.BehaviourBecameLive(this);
    App::Guard([this] { OnEnable(); });
  } else if (!on && live_) {
    live_ = false;
    app.BehaviourStoppedLive(this);
    App::Guard([this] { OnDisable(); });
  }
}

void Behaviour::OnFrame() { App::Current().BehaviourHasNoFrameHook(this, false); }
void Behaviour::OnLateFrame() { App::Current().BehaviourHasNoFrameHook(this, true); }

TaskRef Behaviour::StartTask(Task task) { return App::Current().StartTask(this, std::move(task)); }
void Behaviour::StopAllTasks() { App::Current().CancelTasksOf(this); }

}  // namespace engine
