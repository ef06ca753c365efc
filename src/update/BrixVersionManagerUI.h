#pragma once
// The update screen of the start scene: shows what the update reports through events (a state
// line, a progress bar with amounts in K or M, a one-button message box, the question before a
// download). It holds no update logic; the actions behind its button come with the events.
#include <cstdint>
#include <functional>
#include <string>

#include "config/AutoLanguageKey.h"
#include "core/BrixEventParam.h"
#include "engine/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace brix {

class BrixVersionManagerUI : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixVersionManagerUI"; }

  engine::Ref<engine::Slider> mSlider;
  engine::Ref<engine::TextLabel> mStateText;
  engine::Ref<engine::SceneObject> mMessageBox;
  engine::Ref<AutoLanguageKey> msgAutoLanguageKey;
  engine::Ref<AutoLanguageKey> btnAutoLanguageKey;
  engine::Ref<engine::Button> confirmBtn;
  std::function<void()> btnCallback;
  static constexpr float M = 1048576.f;

  void OnMsgBoxWithLanKey(const std::string& msgKey, const std::string& btnTextKey,
                          std::function<void()> callback);
  void OnMsgBoxWithText(const std::string& msg, const std::string& btnText, std::function<void()> callback);
  void UpdateState(const std::string& msg);
  void HideMsgAndUpdate();
  void HideMsg();
  void CloseUI();

  // The texts the screen writes for an amount of bytes: "{0:F2}K" / "{0:F2}M" for the question,
  // and the state line of a download's progress.
  static std::string AskAmountText(int64_t size);
  static std::string ProgressText(int64_t total, int64_t now, int* sliderValue);

  // Makes the kind known to templates and scene files.
  static void Register();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;

 private:
  void HandleEvent(int32_t eventId, BrixEventParam* param);
};

}  // namespace brix
