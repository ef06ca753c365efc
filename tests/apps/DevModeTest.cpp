// The player's development mode in-process, on the virtual clock: a content source folder
// built, installed and run, and an edit of a Lua file picked up while the game runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "bundle/Tool.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/assets/SceneFiles.h"
#include "player/Dev.h"
#include "script/BrixLuaEngine.h"
#include "shell/ShellComponents.h"

namespace {

namespace fs = std::filesystem;
using brix::BrixLuaEngine;

std::optional<std::string> Marker() {
  BrixLuaEngine* host = BrixLuaEngine::Inst();
  return host ? host->GetValue<std::string>("marker") : std::nullopt;
}

TEST(DevMode, ALuaEditRunsOnTheNextFrameInTheSameSceneEditorFilesAreIgnoredAndABrokenEditKeepsTheGameGoing) {
  engine::TestApp app;
  // The iPhone start copies the bundles out within one frame (Android's copy goes through web
  // requests on other threads).
  engine::device().platform = engine::RuntimePlatform::IPhonePlayer;
  brix::RegisterShellComponents();
  const std::string src = app.root() + "/game";
  ASSERT_EQ(brixtool::New({src}), 0);
  const std::string main = src + "/LuaScripts/Main.lua";
  const std::string original = engine::ReadFileText(main);
  engine::WriteFileAtomic(main, original + "marker = 'first'\n");

  player::DevContent dev(src, app.packagePath());
  ASSERT_EQ(dev.Build(), "");
  dev.PrepareInstall(app.dataPath());
  engine::SceneFiles::Install(app);
  app.LoadScene("Start");
  ASSERT_TRUE(app.RunUntil([] { return Marker() == "first"; }, 600));
  EXPECT_FALSE(dev.Poll(app.dataPath()));  // nothing changed
  engine::Ref<engine::SceneObject> kept;
  for (const auto& r : app.activeScene().roots())
    if (r->name() == "GameCanvas") kept = engine::Ref<engine::SceneObject>(r.get());
  ASSERT_TRUE(kept);

  // What editors leave beside the file they save (vim's swap files and its probe "4913",
  // backups, atomic-save temporaries, emacs' autosaves) neither triggers a rebuild nor breaks one.
  for (const char* name : {".Main.lua.swp", ".Main.lua.swo", "Main.lua~", ".Main.lua.3f9a2c.tmp",
                           "#Main.lua#", "4913", "Main.lua.tmp"})
    engine::WriteFileAtomic(src + "/LuaScripts/" + name, "not Lua {");
  engine::WriteFileAtomic(src + "/.git/objects/ab", "x");
  EXPECT_FALSE(dev.Poll(app.dataPath()));

  engine::WriteFileAtomic(main, original + "marker = 'second, edited'\n");
  EXPECT_TRUE(dev.Poll(app.dataPath()));
  app.Step(1);
  EXPECT_EQ(Marker(), "second, edited");
  EXPECT_EQ(app.activeScene().name(), "Game");
  EXPECT_TRUE(kept);  // the scene was not loaded again
  int screens = 0;
  for (const auto& r : app.activeScene().roots()) screens += r->name() == "Main";
  EXPECT_EQ(screens, 1) << "the screen the first Main opened went with it";

  // A Main that builds its screen and then fails at run time: what it made goes, and the game
  // goes on with the scripts and the screen it had.
  engine::WriteFileAtomic(main, original + "marker = 'third'\nerror('the new Main fails')\n");
  EXPECT_TRUE(dev.Poll(app.dataPath()));
  app.Step(1);
  EXPECT_EQ(Marker(), "second, edited");
  EXPECT_FALSE(BrixLuaEngine::Inst()->mainFailed());
  screens = 0;
  for (const auto& r : app.activeScene().roots())
    if (r->name() == "Main") {
      ++screens;
      EXPECT_TRUE(r->activeSelf());
    }
  EXPECT_EQ(screens, 1) << "the failed Main's screen went, the running one is back";
  EXPECT_TRUE(BrixLuaEngine::Inst()->GetLuaFunction("OnMonoUpdate"));

  engine::WriteFileAtomic(main, original + "marker = \n");
  EXPECT_FALSE(dev.Poll(app.dataPath()));  // does not build: the running scripts stay
  app.Step(1);
  EXPECT_EQ(Marker(), "second, edited");
  EXPECT_FALSE(dev.Poll(app.dataPath()));  // reported once, tried again only after the next edit
}

}  // namespace
