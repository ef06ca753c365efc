#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/TestApp.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "platform/LoginAdapters.h"
#include "startup/BrixGameStarter.h"
#include "support/LogLines.h"

namespace brix {
namespace {

TEST(BrixGameStarter, InstIsNoneBeforeTheStarterExists) {
  engine::TestApp app;
  EXPECT_EQ(BrixGameStarter::Inst(), nullptr);
}

// A sign-in that succeeds starts the game through the starter of the start scene, and only while
// that starter lives.
TEST(BrixGameStarter, LoginAdaptersStartTheGameThroughTheStarter) {
  engine::TestApp app;
  int gameLoads = 0;
  engine::App::Current().RegisterScene("Game", [&] { ++gameLoads; });
  engine::SceneObject::Create("Start")->AddComponent<BrixGameStarter>();
  auto* holder = engine::SceneObject::Create("TapTap", engine::SceneObject::Create("Screen"));
  auto* taptap = holder->AddComponent<TapTapLoginController>();
  auto* button = engine::SceneObject::Create("Button", holder);
  button->AddComponent<engine::LayoutRect>();
  taptap->BtnLogin = button->AddComponent<engine::Button>();
  app.Step();

  taptap->callback()(500, "");
  app.Step();
  EXPECT_EQ(gameLoads, 1);

  // Loading "Game" destroyed the start scene and its starter; a later sign-in starts nothing.
  testsupport::LogLines log;
  auto* later = engine::SceneObject::Create("Later")->AddComponent<TapTapLoginController>();
  later->callback()(500, "");
  later->StartGame();
  app.Step();
  EXPECT_EQ(gameLoads, 1);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "no start-up behaviour to start the game with"));
}

}  // namespace
}  // namespace brix
