#pragma once
// The single receiver of network packages (a protocol id and its bytes). A game installs its own
// subclass with CreateInstance<T>() before the first package arrives; the subclass decides what
// each protocol id means. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace brix {

class PackageHandleMap : public engine::Behaviour {
 public:
  // Makes T on a scene object "PackageHandleMap" that survives scene loads, installs it as the
  // receiver and runs its OnCreateInstance.
  template <class T>
  static T* CreateInstance() {
    static_assert(std::is_base_of_v<PackageHandleMap, T>);
    engine::SceneObject* o = engine::SceneObject::Create("PackageHandleMap");
    o->MarkSurvivesSceneLoad();
    T* t = o->AddComponent<T>();
    _inst = engine::Ref<PackageHandleMap>(t);
    static_cast<PackageHandleMap*>(t)->OnCreateInstance();
    return t;
  }

  // The installed receiver. With none installed, an error is logged and the base class, which
  // ignores every package, is installed.
  static PackageHandleMap* Inst();

  void HandlePackage(int32_t protoId, const std::vector<uint8_t>& packageData);

 protected:
  virtual void OnCreateInstance() {}
  virtual void OnHandlePackage(int32_t /*protoId*/, const std::vector<uint8_t>& /*packageData*/) {}

 private:
  static inline engine::Ref<PackageHandleMap> _inst;
};

}  // namespace brix
