/*
 * Ties each platform's login button to the start of the game. The adapters share one static start
 * step, set from outside: StartGame runs it and logs an error when it answers false, while the
 * TapTap result handler runs it directly. On the first frame each adapter hides its button, and
 * some then attach a click listener. RegisterLoginComponents makes the adapters and the login
 * screen's own behaviour known to the component registry by name.
 */
#include "platform/LoginAdapters.h"

#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "platform/LoginSettings.h"

namespace brix {

// A false answer has two causes that the log line does not tell apart: no step was ever set, or
// the step ran and answered false.
void LoginControllerBase::StartGame() {
  if (!RunStartGameStep()) engine::Log::Error("no start-up behaviour to start the game with");
}

void LoginControllerBase::HideButton() {
  if (BtnLogin) BtnLogin->sceneObject()->SetActive(false);
}

void LoginControllerBase::OnFirstFrame() { HideButton(); }

// Reverses HideButton and also makes the button clickable, since an active button can still be
// non-interactable.
void AppleLoginController::SetLoginBtnForSignIn() {
  if (!BtnLogin) return;
  BtnLogin->sceneObject()->SetActive(true);
  BtnLogin->interactable = true;
}

void AppleLoginController::SignInWithApple() { engine::Log::Info("SignInWithApple"); }

void AppleLoginController::Logout() { engine::Prefs::DeleteKey(AppleUserIdKey); }

void AppleLoginController::ToAnti() { StartGame(); }

GoogleLoginController::GoogleLoginController() : GoogleAPI(login_settings::kGoogleWebClientId) {}

// Replaces the base version instead of extending it, so it has to hide the button itself.
void GoogleLoginController::OnFirstFrame() {
  HideButton();
  if (BtnLogin) BtnLogin->onClick.AddListener([this] { DoLogin(); });
}

const char* KuaiBaoLoginController::GameId() { return login_settings::kKuaiBaoGameId; }

void KuaiBaoLoginController::OnFirstFrame() {
  HideButton();
  if (BtnLogin) BtnLogin->onClick.AddListener([] {});
}

const char* TapTapLoginController::clientId() { return login_settings::kTapTapClientId; }
const char* TapTapLoginController::clientToken() { return login_settings::kTapTapClientToken; }

void TapTapLoginController::OnFirstFrame() {
  HideButton();
  // DoLogin is a coroutine, so the click hands its task to StartTask, which runs it over the
  // coming frames.
  if (BtnLogin) BtnLogin->onClick.AddListener([this] { StartTask(DoLogin()); });
}

engine::Task TapTapLoginController::CheckLoginState() { co_await engine::WaitSeconds{0}; }
engine::Task TapTapLoginController::DoLogin() { co_await engine::WaitSeconds{0}; }
engine::Task TapTapLoginController::FetchInfo() { co_await engine::WaitSeconds{0}; }

// The handler holds a Ref and checks it on each call, so a result that arrives when the controller
// is gone does nothing.
std::function<void(int32_t, const std::string&)> TapTapLoginController::callback() {
  engine::Ref<TapTapLoginController> self(this);
  return [self](int32_t code, const std::string&) {
    TapTapLoginController* c = self.get();
    if (!c) return;
    if (code == kCodeNeedsCompliance)
      c->StartTask(c->ToAnti(GlobalLoginData::OpenID, 0.2f));
    else if (code == kCodeAntiAddictionPassed) {
      RunStartGameStep();
    }
  };
}

// openId is taken by value: a coroutine keeps its own copy across the wait, where a reference
// could outlive the caller's string.
engine::Task TapTapLoginController::ToAnti(std::string /*openId*/, float delay) {
  co_await engine::WaitSeconds{delay};
  // The kit's compliance step belongs here.
}

void BrixLoginUI::OnFirstFrame() {
  if (R_State_Text) R_State_Text->SetLanKey("check_login_state");
}

void RegisterLoginComponents() {
  using engine::ComponentRegistry;
  // The kind strings must equal what each class's TypeName() returns, and the loop at the end must
  // name the same adapter kinds as the registrations before it.
  ComponentRegistry::AddRegistrar([] {
    ComponentRegistry::Register<AppleLoginController>("AppleLoginController")
        .Field("BtnLogin", &AppleLoginController::BtnLogin);
    ComponentRegistry::Register<GoogleLoginController>("GoogleLoginController")
        .Field("BtnLogin", &GoogleLoginController::BtnLogin);
    ComponentRegistry::Register<KuaiBaoLoginController>("KuaiBaoLoginController")
        .Field("BtnLogin", &KuaiBaoLoginController::BtnLogin);
    ComponentRegistry::Register<TapTapLoginController>("TapTapLoginController")
        .Field("BtnLogin", &TapTapLoginController::BtnLogin);
    ComponentRegistry::Register<BrixLoginUI>("BrixLoginUI")
        .Field("R_State_Text", &BrixLoginUI::R_State_Text)
        .Doc("The sign-in screen: shows the sign-in state.",
             {{"R_State_Text", "The label showing the state."}});
    for (const char* kind :
         {"AppleLoginController", "GoogleLoginController", "KuaiBaoLoginController", "TapTapLoginController"})
      ComponentRegistry::Document(
          kind, "A sign-in adapter of one platform: its button starts the game once signed in.",
          {{"BtnLogin", "The sign-in button, hidden when the platform needs none."}});
  });
}

}  // namespace brix
