/*
 * Builds small login screens in a TestApp and checks how the login adapters treat their buttons,
 * result codes and stored user id. WithButton makes an adapter with its button wired up, and a
 * frame is then stepped so the adapter can start before the test uses it.
 */
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/TestApp.h"
#include "engine/ui/LayoutRect.h"
#include "platform/LoginAdapters.h"

namespace brix {
namespace {

// Builds screen, holder and button object, with the adapter on the holder. BtnLogin is assigned
// only after AddComponent returns, so code running during the add sees it unset; it must be set
// before the first frame.
template <class Adapter>
Adapter* WithButton(engine::SceneObject* screen, const char* name) {
  auto* holder = engine::SceneObject::Create(name, screen);
  auto* btnObj = engine::SceneObject::Create("Button", holder);
  btnObj->AddComponent<engine::LayoutRect>();
  auto* adapter = holder->AddComponent<Adapter>();
  adapter->BtnLogin = btnObj->AddComponent<engine::Button>();
  return adapter;
}

}  // namespace

TEST(LoginAdapters, ButtonsAreHiddenWhenTheScreenOpensAndAppleCanShowItsOwn) {
  engine::TestApp app;
  auto* screen = engine::SceneObject::Create("BrixLoginUI");
  auto* apple = WithButton<AppleLoginController>(screen, "Apple");
  auto* google = WithButton<GoogleLoginController>(screen, "Google");
  auto* kuaibao = WithButton<KuaiBaoLoginController>(screen, "KuaiBao");
  auto* taptap = WithButton<TapTapLoginController>(screen, "TapTap");
  app.Step();
  for (engine::Button* b :
       {apple->BtnLogin.get(), google->BtnLogin.get(), kuaibao->BtnLogin.get(), taptap->BtnLogin.get()})
    EXPECT_FALSE(b->sceneObject()->activeSelf());
  apple->SetLoginBtnForSignIn();
  EXPECT_TRUE(apple->BtnLogin->sceneObject()->activeSelf());
  EXPECT_TRUE(apple->BtnLogin->interactable);
}

TEST(LoginAdapters, TapTapResultCodesAndAppleLogout) {
  engine::TestApp app;
  int starts = 0;
  LoginControllerBase::SetStartGameStep([&] {
    ++starts;
    return true;
  });
  auto* taptap = WithButton<TapTapLoginController>(engine::SceneObject::Create("Screen"), "TapTap");
  app.Step();

  // Neither code may start the game, not even after three frames, while 500 below does so within
  // one.
  taptap->callback()(1234, "ignored");
  taptap->callback()(9002, "compliance first");
  app.Step(3);
  EXPECT_EQ(starts, 0);
  taptap->callback()(500, "");
  app.Step();
  EXPECT_EQ(starts, 1);
  // The step is static and its lambda refers to the local starts, so it must be cleared before
  // this test returns.
  LoginControllerBase::SetStartGameStep(nullptr);

  engine::Prefs::SetString(AppleLoginController::AppleUserIdKey, "user-1");
  // An unrelated setting that must survive: Logout removes the Apple user id and does not wipe all
  // preferences.
  engine::Prefs::SetInt("GAME_LANGUAGE", 10);
  AppleLoginController::Logout();
  EXPECT_FALSE(engine::Prefs::HasKey("AppleUserId"));
  EXPECT_EQ(engine::Prefs::GetInt("GAME_LANGUAGE"), 10);
}

TEST(LoginAdapters, TapTapComplianceStepWaitsItsDelay) {
  // With frames of 0.05 s, the 0.2 s wait is still open after three frames (0.15 s) and over after
  // five (0.25 s). The checks avoid the exact fourth frame, where rounding could decide.
  engine::TestApp app(0.05f);
  auto* taptap = WithButton<TapTapLoginController>(engine::SceneObject::Create("Screen"), "TapTap");
  app.Step();
  engine::TaskRef anti = taptap->StartTask(taptap->ToAnti("open-id", 0.2f));
  app.Step(3);
  EXPECT_FALSE(anti.IsDone());
  app.Step(2);
  EXPECT_TRUE(anti.IsDone());
}

}  // namespace brix
