#pragma once
// Placed on the root of a screen template: the template's author lists the widgets its script may
// use, each under a name, and the script asks for a widget, or for a component of a kind id on
// it, by that name. The bridge can also remove its own scene object.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace brix {

class SceneObjectLuaBridge : public engine::Behaviour {
 public:
  struct LinkItem {
    std::string Name;
    engine::Ref<engine::SceneObject> Widget;
  };

  std::string TypeName() const override { return "SceneObjectLuaBridge"; }

  // The declared widgets in order; scene data, hidden from scripts.
  std::vector<LinkItem> Links;

  // Adds each link under the hash of its name unless that key is known: the first link of a
  // name wins. Never empties the map, so a second call only adds names not seen before.
  void InitWidgets();
  // The first component of kind `eType` on the widget named `objectName`; none for an unknown
  // kind or name. Throws when the widget is unset or destroyed.
  engine::Component* GetComponentFromChildObj(int eType, const std::string& objectName) const;
  engine::Ref<engine::SceneObject> GetSceneObjectFromChildObj(const std::string& objectName) const;
  engine::Component* GetComponentFromSelf(int eType) const;
  // Destroys the bridge's scene object at the end of the frame, or after `delaySeconds`.
  void Delete();
  void DeleteDelay(float delaySeconds);

 protected:
  void OnCreate() override { InitWidgets(); }

 private:
  const LinkItem* Find(const std::string& objectName) const;
  std::unordered_map<uint32_t, LinkItem> _linkItemMap;
};

}  // namespace brix
