#pragma once
// Opens screens from object templates in the bundles and keeps the fonts of plain text labels on
// the current language's font. Made again in each scene: it does not survive scene loads.
#include <cstdint>
#include <string>

#include "core/BrixEventParam.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace brix {

class BrixUIManager : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixUIManager"; }

  // The manager of the current scene, created on first use.
  static BrixUIManager* Inst();

  // A new copy of the screen template at `uiAddress`, its plain text labels given the current
  // language's font. Throws when there is no such template.
  engine::SceneObject* OpenUI(const std::string& uiAddress);
  // Destroys the screen; nothing for none or an object already destroyed.
  void CloseUI(engine::Ref<engine::SceneObject> uiObject);
  // Gives every plain text label under `uiObject` (inactive ones included), or of the loaded
  // scenes when it is none or destroyed, the current language's font, or none when there is none.
  void RefreshAllTextFont(engine::Ref<engine::SceneObject> uiObject);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void HandleEvent(int32_t eventId, BrixEventParam* param);

  static inline engine::Ref<BrixUIManager> _inst;
};

}  // namespace brix
