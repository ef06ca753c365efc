/*
 * Answers script lookups from a map of the declared widgets, keyed by name hash. The map is filled
 * on creation, so lookups made earlier find nothing. It holds copies of the links, so changing a
 * link's widget afterwards does not reach a name already mapped.
 */
#include "script/SceneObjectLuaBridge.h"

#include <stdexcept>

#include "engine/App.h"
#include "resources/PathHash.h"
#include "script/BrixLuaEngine.h"

namespace brix {

void SceneObjectLuaBridge::InitWidgets() {
  for (const auto& link : Links) _linkItemMap.try_emplace(PathHash(link.Name), link);
}

// The pointer refers to the map's own entry. It stays valid when names are added, as the map never
// moves its elements.
const SceneObjectLuaBridge::LinkItem* SceneObjectLuaBridge::Find(const std::string& objectName) const {
  auto it = _linkItemMap.find(PathHash(objectName));
  return it == _linkItemMap.end() ? nullptr : &it->second;
}

// Kind and name are tested before the widget, so an unknown one gives null even where the widget
// would throw.
engine::Component* SceneObjectLuaBridge::GetComponentFromChildObj(int eType,
                                                                  const std::string& objectName) const {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(eType);
  if (!kind) return nullptr;
  const LinkItem* link = Find(objectName);
  if (!link) return nullptr;
  engine::SceneObject* widget = link->Widget.get();
  if (!widget)
    throw std::runtime_error("SceneObjectLuaBridge: the widget '" + objectName + "' is unset or destroyed");
  return kind->First(*widget);
}

// Unlike the component lookup this does not throw for an unset widget: the stored reference is
// returned as it is.
engine::Ref<engine::SceneObject> SceneObjectLuaBridge::GetSceneObjectFromChildObj(
    const std::string& objectName) const {
  const LinkItem* link = Find(objectName);
  return link ? link->Widget : engine::Ref<engine::SceneObject>{};
}

engine::Component* SceneObjectLuaBridge::GetComponentFromSelf(int eType) const {
  const ComponentKind* kind = BrixLuaEngine::FindComponentType(eType);
  return kind ? kind->First(*sceneObject()) : nullptr;
}

void SceneObjectLuaBridge::Delete() { engine::App::Current().Destroy(sceneObject()); }

void SceneObjectLuaBridge::DeleteDelay(float delaySeconds) {
  engine::App::Current().Destroy(sceneObject(), delaySeconds);
}

}  // namespace brix
