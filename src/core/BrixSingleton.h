#pragma once
// Base of the shell's run-long services: Inst() makes the one instance on first use, on a scene
// object named after the class that survives scene loads, and runs InitOnCreate once.
#include <exception>
#include <string>
#include <utility>

#include "engine/App.h"
#include "engine/SceneObject.h"

namespace brix {

template <class T>
class BrixSingleton : public engine::Behaviour {
 public:
  // The instance, created on first use. A failure thrown by InitOnCreate reaches the caller.
  static T* Inst() {
    if (!_inst) {
      engine::SceneObject* o = engine::SceneObject::Create(ClassName());
      o->MarkSurvivesSceneLoad();
      creating_ = true;
      T* added = o->AddComponent<T>();  // the creation step runs in here
      creating_ = false;
      _inst = engine::Ref<T>(added);
      if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
      added->_BrixInit();
    }
    return _inst.get();
  }
  // The instance as it stands, possibly none; never creates.
  static T* GetInstance() { return _inst.get(); }
  // Does nothing: `X::Inst()->InitInstance()` forces creation at a chosen moment.
  void InitInstance() {}

  static std::string ClassName() { return engine::DemangledName(typeid(T)); }

 protected:
  virtual void InitOnCreate() {}

  // The creation step. A newcomer while an instance exists stays as it is, untouched.
  void OnCreate() final {
    if (_inst) return;
    _inst = engine::Ref<T>(static_cast<T*>(this));
    sceneObject()->SetName(ClassName());
    sceneObject()->MarkSurvivesSceneLoad();
    if (!creating_) {
      _BrixInit();  // a scene load: the engine logs what fails
      return;
    }
    try {
      _BrixInit();
    } catch (...) {
      pending_ = std::current_exception();
    }
  }

  bool inited = false;

 private:
  void _BrixInit() {
    if (inited) return;
    inited = true;
    InitOnCreate();
  }

  static inline engine::Ref<T> _inst;
  static inline bool creating_ = false;
  static inline std::exception_ptr pending_;
};

}  // namespace brix
