/*
 * Turns the update's events into what the player sees on the start screen. While enabled, the
 * component is subscribed to the ids in kEvents; HandleEvent checks each parameter record and
 * passes its contents to the state line, the progress bar or the message box. The box has a single
 * button, whose action is kept in btnCallback and replaced by each new box. Scene references may
 * be unset: the part concerned is then skipped and the rest still works.
 */
#include "update/BrixVersionManagerUI.h"

#include "core/BrixEventManager.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "update/UpdateText.h"

namespace brix {
namespace {
// OnEnable and OnDisable both walk this list, so subscriptions and removals stay in step. An id
// added here also needs a case in HandleEvent, or it falls to the default and does nothing.
constexpr int32_t kEvents[] = {EventID::Event_OnVersionState, EventID::Event_OnUpdateProgress,
                               EventID::Event_OnVersionMsgBox, EventID::Event_OnUpdateEnd,
                               EventID::Event_AskForUpdate};
// These are 1/1024 and about 1/1048576, so an amount is scaled by multiplying.
constexpr float kPerK = 0.0009765625f;
constexpr float kPerM = 9.536743e-7f;

}  // namespace

void BrixVersionManagerUI::OnEnable() {
  for (int32_t id : kEvents)
    BrixEventManager::Inst()->RegisterEvent(id, BrixEventCallback(this, &BrixVersionManagerUI::HandleEvent));
}

void BrixVersionManagerUI::OnDisable() {
  // The manager may be gone already when the app shuts down.
  if (auto* em = BrixEventManager::GetInstance())
    for (int32_t id : kEvents)
      em->UnRegisterEvent(id, BrixEventCallback(this, &BrixVersionManagerUI::HandleEvent));
}

// The button gets one fixed listener that reads btnCallback at click time, so showing another box
// only has to replace that function.
void BrixVersionManagerUI::OnFirstFrame() {
  if (confirmBtn)
    confirmBtn->onClick.AddListener([this] {
      // Hiding comes before the action because the action may open another box, which would
      // otherwise be hidden at once. An empty callback is allowed: the button then just closes the
      // box.
      HideMsg();
      if (btnCallback) btnCallback();
    });
  HideMsgAndUpdate();
}

void BrixVersionManagerUI::OnMsgBoxWithLanKey(const std::string& msgKey, const std::string& btnTextKey,
                                              std::function<void()> callback) {
  btnCallback = std::move(callback);
  if (mMessageBox) mMessageBox->SetActive(true);
  if (msgAutoLanguageKey) msgAutoLanguageKey->SetLanKey(msgKey);
  if (btnAutoLanguageKey) btnAutoLanguageKey->SetLanKey(btnTextKey);
}

// Unlike OnMsgBoxWithLanKey, this takes finished text, which suits messages that had a value
// formatted into them.
void BrixVersionManagerUI::OnMsgBoxWithText(const std::string& msg, const std::string& btnText,
                                            std::function<void()> callback) {
  btnCallback = std::move(callback);
  if (mMessageBox) mMessageBox->SetActive(true);
  if (msgAutoLanguageKey) msgAutoLanguageKey->SetText(msg);
  if (btnAutoLanguageKey) btnAutoLanguageKey->SetText(btnText);
}

void BrixVersionManagerUI::UpdateState(const std::string& msg) {
  if (mStateText) mStateText->text = msg;
}

void BrixVersionManagerUI::HideMsgAndUpdate() {
  HideMsg();
  if (mSlider) mSlider->SetValue(0);
}

// Leaves btnCallback as it is; the next box overwrites it.
void BrixVersionManagerUI::HideMsg() {
  if (mMessageBox) mMessageBox->SetActive(false);
}

void BrixVersionManagerUI::CloseUI() { sceneObject()->SetActive(false); }

// The limit itself still counts as K: 1048576 bytes give "1024.00K", while 1572864 give "1.50M".
std::string BrixVersionManagerUI::AskAmountText(int64_t size) {
  if (size <= static_cast<int64_t>(M)) return engine::Format("{0:F2}K", static_cast<float>(size) * kPerK);
  return engine::Format("{0:F2}M", static_cast<float>(size) * kPerM);
}

// The unit follows the total and is used for both amounts, so they stay comparable. With total
// 2097152 and now 524288 the amounts are 0.5 and 2 in M, and sliderValue gets 25. The caller may
// pass null for sliderValue when it needs only the text.
std::string BrixVersionManagerUI::ProgressText(int64_t total, int64_t now, int* sliderValue) {
  // An update of zero bytes reports ratio 0 instead of dividing by zero.
  const float ratio = total == 0 ? 0.f : static_cast<float>(now) / static_cast<float>(total);
  engine::Log::Info("Progress: " + engine::ToText(ratio));
  const bool kilo = total <= static_cast<int64_t>(M);
  const float factor = kilo ? kPerK : kPerM;
  const char* unit = kilo ? "K" : "M";
  // The cast cuts the fraction off, so 99.9 percent shows as 99 and the bar does not reach 100
  // early.
  if (sliderValue) *sliderValue = static_cast<int>(ratio * 100);
  return engine::Format(Text("state_updating_progress"), static_cast<float>(now) * factor, unit,
                        static_cast<float>(total) * factor, unit);
}

namespace {

// Scripts can send these events too, with whatever parameter they like: one of another type (or
// none) is ignored with a warning rather than read as the one the update process sends.
template <class P>
P* ParamOf(int32_t eventId, BrixEventParam* param) {
  // The cast gives null for a null parameter as well as for a record of another type, so one test
  // covers both.
  auto* p = dynamic_cast<P*>(param);
  if (!p)
    engine::Log::WarningF("BrixVersionManagerUI: event {0} came without its parameter record; ignored",
                          eventId);
  return p;
}

}  // namespace

void BrixVersionManagerUI::HandleEvent(int32_t eventId, BrixEventParam* param) {
  switch (eventId) {
    case EventID::Event_OnVersionState:
      if (auto* p = ParamOf<OnVersionStateParam>(eventId, param)) UpdateState(p->state);
      break;
    case EventID::Event_OnUpdateProgress: {
      auto* p = ParamOf<OnUpdateProgressParam>(eventId, param);
      if (!p) break;
      int bar = 0;
      UpdateState(ProgressText(p->totalUpdateSize, p->nowUpdatedSize, &bar));
      if (mSlider) mSlider->SetValue(static_cast<float>(bar));
      break;
    }
    // Needs no parameter record; the bar is set to full whatever the last progress event said.
    case EventID::Event_OnUpdateEnd:
      UpdateState(Text("state_entering_game"));
      if (mSlider) mSlider->SetValue(100);
      break;
    // Here msg and btnText are language keys, not texts to display.
    case EventID::Event_OnVersionMsgBox: {
      auto* p = ParamOf<OnVersionMsgBoxParam>(eventId, param);
      if (p) OnMsgBoxWithLanKey(p->msg, p->btnText, p->callback);
      break;
    }
    case EventID::Event_AskForUpdate: {
      auto* p = ParamOf<OnAskForUpdateParam>(eventId, param);
      if (!p) break;
      // The amount is put into the message first, so the box must take ready text rather than a
      // key.
      std::string message = engine::Format(Text("msg_ask_for_update"), AskAmountText(p->totalByte));
      OnMsgBoxWithText(message, Text("btn_update"), p->callback);
      break;
    }
    default:
      break;
  }
}

void BrixVersionManagerUI::Register() {
  engine::ComponentRegistry::Register<BrixVersionManagerUI>("BrixVersionManagerUI")
      .Field("mSlider", &BrixVersionManagerUI::mSlider)
      .Field("mStateText", &BrixVersionManagerUI::mStateText)
      .Field("mMessageBox", &BrixVersionManagerUI::mMessageBox)
      .Field("msgAutoLanguageKey", &BrixVersionManagerUI::msgAutoLanguageKey)
      .Field("btnAutoLanguageKey", &BrixVersionManagerUI::btnAutoLanguageKey)
      .Field("confirmBtn", &BrixVersionManagerUI::confirmBtn)
      .Doc("The update screen: state text, progress bar and message box of the content update.",
           {{"mSlider", "The progress bar."},
            {"mStateText", "The label showing the state."},
            {"mMessageBox", "The message box, shown for questions and errors."},
            {"msgAutoLanguageKey", "The message box's text label."},
            {"btnAutoLanguageKey", "The message box's button label."},
            {"confirmBtn", "The message box's button."}});
}

}  // namespace brix
