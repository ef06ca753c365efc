#pragma once
// The behaviour of the start scene, where the engine hands control to the shell: it fixes the
// frame rate and screen sleep, loads the app configuration, runs the content update and, when the
// game may start, initialises the resource manager and opens the login screen or loads "Game".
#include <string>

#include "engine/Component.h"

namespace brix {

class BrixGameStarter : public engine::Behaviour {
 public:
  std::string TypeName() const override { return "BrixGameStarter"; }

  // Set on the behaviour in the start scene: open the login screen after the update.
  bool HAS_LOGIN = false;
  static constexpr const char* kLoginUI = "FBundles/InternalRes/UI/BrixLoginUI";
  static constexpr const char* kGameScene = "Game";

  // The starter registered when it was created; never creates.
  static BrixGameStarter* Inst() { return _instance.get(); }

  void InitGame();
  engine::Task StartGameAsync(engine::Ref<engine::SceneObject> versionManagerUI);
  void StartGame();

  static void Register();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  static inline engine::Ref<BrixGameStarter> _instance;
};

}  // namespace brix
