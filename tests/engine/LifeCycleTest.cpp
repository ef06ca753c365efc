#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/TestApp.h"

using namespace engine;

namespace {
struct Recorder : Behaviour {
  std::vector<std::string>* out;
  std::string tag;
  Recorder(std::vector<std::string>* o, std::string t) : out(o), tag(std::move(t)) {}
  void OnCreate() override { out->push_back(tag + ":create"); }
  void OnEnable() override { out->push_back(tag + ":enable"); }
  void OnFirstFrame() override { out->push_back(tag + ":first"); }
  void OnFrame() override { out->push_back(tag + ":frame"); }
  void OnLateFrame() override { out->push_back(tag + ":late"); }
  void OnDisable() override { out->push_back(tag + ":disable"); }
  void OnDestroy() override { out->push_back(tag + ":destroy"); }
};
}  // namespace

TEST(LifeCycle, OrderOfHooks) {
  TestApp app;
  std::vector<std::string> log;
  auto* o = SceneObject::Create("A");
  o->AddComponent<Recorder>(&log, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable"}));
  app.Step();
  app.Step();
  App::Current().Destroy(o);
  app.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "a:first", "a:frame", "a:late", "a:frame",
                                           "a:late", "a:frame", "a:late", "a:disable", "a:destroy"}));
}
