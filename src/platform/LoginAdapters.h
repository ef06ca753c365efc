#pragma once
// The login screen's adapters: one behaviour per store platform, each owning one login button and
// starting the game when a sign-in succeeds. The platforms' sign-in kits are outside this system;
// each adapter marks where its kit is called ("kit seam"). Where a kit is added it must call the
// adapter's StartGame (TapTap: deliver code 500 to `callback()`), fill GlobalLoginData as the
// scripts expect, and keep the Apple user id under the preference key "AppleUserId".
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "config/AutoLanguageKey.h"
#include "engine/Component.h"
#include "engine/ui/Button.h"

namespace brix {

// The signed-in account, for the scripts; the shell itself writes none of it.
struct GlobalLoginData {
  static inline std::string OpenID;
  static inline std::string PlayerName;
  static inline std::string Avatar;
  static inline std::string Platform;
};

// What the adapters share: the button hidden on the first frame, and the start of the game.
class LoginControllerBase : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> BtnLogin;
  void StartGame();

  // The start-up's step that starts the game, handed over by the start-up behaviour when it is
  // created; it answers false when that behaviour is gone.
  using StartGameStep = std::function<bool()>;
  static void SetStartGameStep(StartGameStep step) { startGame_ = std::move(step); }
  // Runs the step; false when there is none to run.
  static bool RunStartGameStep() { return startGame_ && startGame_(); }

 protected:
  void OnFirstFrame() override;
  void HideButton();

 private:
  static inline StartGameStep startGame_;
};

class AppleLoginController : public LoginControllerBase {
 public:
  std::string TypeName() const override { return "AppleLoginController"; }
  static constexpr const char* AppleUserIdKey = "AppleUserId";

  void SetLoginBtnForSignIn();
  void SignInWithApple();
  static void Logout();
  void ToAnti();
  // Kit seams.
  void InitializeLoginMenu() {}
  void CheckCredentialStatusForUserId(const std::string& /*appleUserId*/) {}
  void AttemptQuickLogin() {}
};

class GoogleLoginController : public LoginControllerBase {
 public:
  std::string TypeName() const override { return "GoogleLoginController"; }
  std::string GoogleAPI;
  bool isGoogleSignInInitialized = false;

  GoogleLoginController();
  // The button's click; the Google kit's sign-in belongs here.
  void DoLogin() {}
  // Kit seams.
  void DebugInfo(const std::string& /*message*/) {}
  void InitFirebase() {}
  void CheckSigninState() {}
  void OnLogin(const std::string& /*openId*/, const std::string& /*name*/) {}
  static void Logout() {}

 protected:
  void OnFirstFrame() override;
};

class KuaiBaoLoginController : public LoginControllerBase {
 public:
  std::string TypeName() const override { return "KuaiBaoLoginController"; }
  static const char* GameId();
  // Kit seams.
  void InitLogin() {}
  void CheckLoginState() {}
  void DoLogin() {}
  void ToAnti() {}

 protected:
  void OnFirstFrame() override;
};

class TapTapLoginController : public LoginControllerBase {
 public:
  std::string TypeName() const override { return "TapTapLoginController"; }
  static const char* clientId();
  static const char* clientToken();
  static constexpr int32_t kCodeAntiAddictionPassed = 500;
  static constexpr int32_t kCodeNeedsCompliance = 9002;

  // Each yields once and ends; the TapTap kit's calls belong after the yield.
  engine::Task CheckLoginState();
  engine::Task DoLogin();
  engine::Task FetchInfo();
  // A new result handler for the kit's compliance module: 9002 runs ToAnti(openId, 0.2) and 500
  // starts the game; other codes are ignored, and the message is not read.
  std::function<void(int32_t code, const std::string& message)> callback();
  engine::Task ToAnti(std::string openId, float delay);
  // Kit seams.
  void InitLogin() {}
  void InitAnti() {}
  void Logout() {}

 protected:
  void OnFirstFrame() override;
};

// The login screen's own behaviour: a status text in the current language.
class BrixLoginUI : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixLoginUI"; }
  engine::Ref<AutoLanguageKey> R_State_Text;

 protected:
  void OnFirstFrame() override;
};

// Makes the login kinds known to templates and scene files.
void RegisterLoginComponents();

}  // namespace brix
