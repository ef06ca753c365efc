/*
 * Drives the update screen through the events it listens to and reads the result from its labels,
 * slider and message box. A small scene is built by hand and wired to the screen's fields before
 * the first frame runs. Each event is sent through the event manager and followed by one frame,
 * after which its effect must be visible. Button presses are made by invoking the click event
 * directly, which runs the callback carried by the last box or question.
 */
#include <gtest/gtest.h>

#include "config/BrixGameConfig.h"
#include "core/BrixEventManager.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/ui/LayoutRect.h"
#include "update/BrixVersionManagerUI.h"

namespace brix {
namespace {

// The static config gives every text a short wording that is easy to tell from its key, so a label
// still showing the key would fail the comparison.
class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                            R"({"languages":{
      "state_updating_progress":{"10":"{0:F2}{1}/{2:F2}{3}"},
      "state_entering_game":{"10":"entering"},
      "msg_ask_for_update":{"10":"download {0}?"},
      "btn_update":{"10":"update"},
      "update_failed_network_error":{"10":"network!"},
      "btn_text_retry":{"10":"retry"}},"fallbackLanguage":10})");
    auto* root = engine::SceneObject::Create("UpdateScreen");
    auto* sliderObj = engine::SceneObject::Create("Slider", root);
    sliderObj->AddComponent<engine::LayoutRect>();
    auto* slider = sliderObj->AddComponent<engine::Slider>();
    // The bar runs from 0 to 100, which is why the tests expect percentages and not a fraction.
    slider->SetMaxValue(100);
    auto* state = engine::SceneObject::Create("State", root)->AddComponent<engine::TextLabel>();
    box = engine::SceneObject::Create("Box", root);
    auto* msgObj = engine::SceneObject::Create("Msg", box);
    msgLabel = msgObj->AddComponent<engine::TextLabel>();
    auto* msgKey = msgObj->AddComponent<AutoLanguageKey>();
    auto* btnObj = engine::SceneObject::Create("Button", box);
    btnObj->AddComponent<engine::LayoutRect>();
    auto* button = btnObj->AddComponent<engine::Button>();
    btnLabel = btnObj->AddComponent<engine::TextLabel>();
    auto* btnKey = btnObj->AddComponent<AutoLanguageKey>();
    ui = root->AddComponent<BrixVersionManagerUI>();
    // The fields must be filled before the Step() below, the first frame in which the screen can
    // run and hide its box.
    ui->mSlider = slider;
    ui->mStateText = state;
    ui->mMessageBox = box;
    ui->msgAutoLanguageKey = msgKey;
    ui->btnAutoLanguageKey = btnKey;
    ui->confirmBtn = button;
    app.Step();
  }
  // SendEvent() only queues the event; the frame that follows delivers it. Without the Step() the
  // checks would still see the old state.
  void Send(int32_t id, BrixEventParamPtr p = nullptr) {
    BrixEventManager::Inst()->SendEvent(id, std::move(p));
    app.Step();
  }
  void Progress(int64_t total, int64_t now) {
    auto p = std::make_shared<OnUpdateProgressParam>();
    p->totalUpdateSize = total;
    p->nowUpdatedSize = now;
    Send(EventID::Event_OnUpdateProgress, p);
  }
  std::string State() const { return ui->mStateText->text; }
  float Bar() const { return ui->mSlider->value(); }

  engine::TestApp app;
  BrixVersionManagerUI* ui = nullptr;
  engine::SceneObject* box = nullptr;
  engine::TextLabel* msgLabel = nullptr;
  engine::TextLabel* btnLabel = nullptr;
};
}  // namespace

TEST(BrixVersionManagerUIText, AmountsInKOrM) {
  struct Case {
    int64_t size;
    const char* text;
  };
  // M is used only above 1048576 bytes. Exactly that size still reads "1024.00K", and one byte
  // more reads "1.00M".
  const Case cases[] = {
      {512, "0.50K"}, {1048576, "1024.00K"}, {2097152, "2.00M"}, {0, "0.00K"}, {1048577, "1.00M"}};
  for (const auto& c : cases) EXPECT_EQ(BrixVersionManagerUI::AskAmountText(c.size), c.text) << c.size;
}

TEST_F(Screen, StartsHiddenAtZeroAndShowsProgressInTheUnitOfTheTotal) {
  EXPECT_FALSE(box->activeSelf());
  EXPECT_EQ(Bar(), 0);
  struct Case {
    int64_t total, now;
    const char* state;
    float bar;
  };
  // The total picks the unit for both amounts: 1048576 of 2097152 reads "1.00M", although that
  // size alone would read "1024.00K". A total of 0 must give a bar of 0 and not the result of 0/0.
  const Case cases[] = {{2097152, 1048576, "1.00M/2.00M", 50},
                        {1048576, 524288, "512.00K/1024.00K", 50},
                        {0, 0, "0.00K/0.00K", 0},
                        {1000, 1500, "1.46K/0.98K", 100}};  // past the total: the slider limits it
  for (const auto& c : cases) {
    Progress(c.total, c.now);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Bar(), c.bar);
  }
  Send(EventID::Event_OnUpdateEnd);
  EXPECT_EQ(State(), "entering");
  EXPECT_EQ(Bar(), 100);
}

TEST_F(Screen, MessageBoxRunsItsActionAfterHidingAndTheQuestionShowsTheSize) {
  int pressed = 0;
  auto msg = std::make_shared<OnVersionMsgBoxParam>();
  msg->msg = "update_failed_network_error";
  msg->btnText = "btn_text_retry";
  msg->callback = [&] {
    // Hiding comes first because the action may bring up another box, which would vanish if the
    // old one were hidden afterwards.
    EXPECT_FALSE(box->activeSelf());
    ++pressed;
  };
  Send(EventID::Event_OnVersionMsgBox, msg);
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(msgLabel->text, "network!");
  EXPECT_EQ(btnLabel->text, "retry");
  ui->confirmBtn->onClick.Invoke();
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(box->activeSelf());

  int accepted = 0;
  auto ask = std::make_shared<OnAskForUpdateParam>();
  ask->totalByte = 2097152;
  ask->callback = [&] { ++accepted; };
  Send(EventID::Event_AskForUpdate, ask);
  EXPECT_TRUE(box->activeSelf());
  EXPECT_EQ(msgLabel->text, "download 2.00M?");
  EXPECT_EQ(btnLabel->text, "update");
  ui->confirmBtn->onClick.Invoke();
  EXPECT_EQ(accepted, 1);
}

TEST_F(Screen, DisabledScreenMissesEvents) {
  ui->SetEnabled(false);
  auto st = std::make_shared<OnVersionStateParam>();
  st->state = "unseen";
  Send(EventID::Event_OnVersionState, st);
  EXPECT_NE(State(), "unseen");
  // The event sent while the screen was off is not made up for when it comes back, so it is sent
  // again. "unseen" has no entry in the static config and is shown as it stands.
  ui->SetEnabled(true);
  Send(EventID::Event_OnVersionState, st);
  EXPECT_EQ(State(), "unseen");
}

}  // namespace brix
