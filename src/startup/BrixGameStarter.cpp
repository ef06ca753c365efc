#include "startup/BrixGameStarter.h"

#include "config/BrixGameConfig.h"
#include "config/BrixUIManager.h"
#include "core/AppConfig.h"
#include "core/BrixUtils.h"
#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "platform/LoginAdapters.h"
#include "resources/BrixResMgr.h"
#include "resources/CSLoading.h"
#include "update/BrixVersionManager.h"

namespace brix {

void BrixGameStarter::OnCreate() {
  _instance = engine::Ref<BrixGameStarter>(this);
  // The login screen's adapters start the game through this starter once a sign-in succeeds.
  LoginControllerBase::SetStartGameStep([self = engine::Ref<BrixGameStarter>(this)] {
    BrixGameStarter* s = self.get();
    if (s) s->StartGame();
    return s != nullptr;
  });
  engine::time().targetFrameRate = 60;
  engine::device().sleepTimeout = -1;  // never sleep: the screen stays on
  engine::Log::Info(engine::ReachabilityName(engine::device().reachability));
}

void BrixGameStarter::OnFirstFrame() { InitGame(); }

void BrixGameStarter::InitGame() {
  AppConfig* config = AppConfig::Inst();
  CSLoading::Inst()->HideLoading();
  if (!config) {
    // No configuration for this platform: the update cannot be told which game it serves.
    AppConfig::LogMissing();
    return;
  }
  engine::Ref<BrixGameStarter> self(this);
  BrixVersionManager::Inst()->StartUpdate(config->GameIdentifier.value_or(""), [self] {
    if (BrixGameStarter* s = self.get()) s->StartTask(s->StartGameAsync(nullptr));
  });
}

engine::Task BrixGameStarter::StartGameAsync(engine::Ref<engine::SceneObject> /*versionManagerUI*/) {
  co_await engine::NextFrame{};
  engine::Log::Info("资源管理器初始化完成，开始加载登录界面...");
  BrixResMgr::Inst()->Init(false);
  if (HAS_LOGIN) {
    engine::SceneObject* login = BrixUIManager::Inst()->OpenUI(kLoginUI);
    (void)login;  // the login screen's behaviour takes it from here
    BrixGameConfig::Inst()->OnBeforeStartGame();
  } else {
    // A game without a login screen keeps the bundles' texts too (read from the next start).
    BrixGameConfig::Inst()->OnBeforeStartGame();
    StartGame();
  }
}

void BrixGameStarter::StartGame() { BrixUtils::LoadScene(kGameScene); }

void BrixGameStarter::Register() {
  engine::ComponentRegistry::Register<BrixGameStarter>("BrixGameStarter")
      .Field("HAS_LOGIN", &BrixGameStarter::HAS_LOGIN)
      .Doc(
          "The start scene's behaviour: loads the app configuration, runs the content update, opens the "
          "game.",
          {{"HAS_LOGIN", "Whether the game opens the sign-in screen before the game scene."}});
}

}  // namespace brix
