#pragma once
// A plain text label showing the static configuration's text of one key in the current language,
// on its first frame and on every language change while it is enabled.
#include <cstdint>
#include <string>

#include "core/BrixEventParam.h"
#include "engine/Component.h"
#include "engine/ui/TextLabel.h"

namespace brix {

class AutoLanguageKey : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "AutoLanguageKey"; }

  std::string lanKey;
  engine::Ref<engine::TextLabel> textComponent;

  // Sets the key and shows its text at once.
  void SetLanKey(std::string key);
  // Shows `text` as it is, until the next language change or first frame re-applies a set key.
  void SetText(const std::string& text);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;

 private:
  void SetLanguageText();
  void HandleEvent(int32_t eventId, BrixEventParam* param);
  engine::TextLabel* Label();
};

}  // namespace brix
