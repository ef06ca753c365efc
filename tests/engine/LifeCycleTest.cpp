/*
 * Pins down when behaviour hooks run and when objects go away. A recording behaviour appends a
 * tagged line per hook to a list the test owns, and the tests compare that list after adding,
 * toggling, stepping and destroying. Some effects are immediate, such as creation on an active
 * object, while destruction and scene loads wait for a later step. The remaining tests check that
 * weak references turn null and that lookups respect inactive objects.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "support/LogLines.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {
struct Recorder : Behaviour {
  // Borrowed, not owned. Hooks can still run while the app is torn down, so the list has to
  // outlive it.
  Lines* out;
  std::string tag;
  bool throwInFrame = false;
  Recorder(Lines* o, std::string t) : out(o), tag(std::move(t)) {}
  void OnCreate() override { out->push_back(tag + ":create"); }
  void OnEnable() override { out->push_back(tag + ":enable"); }
  void OnFirstFrame() override { out->push_back(tag + ":first"); }
  void OnFrame() override {
    // Recorded before the throw, so the line is there even when the hook fails.
    out->push_back(tag + ":frame");
    if (throwInFrame) throw std::runtime_error("boom in " + tag);
  }
  void OnLateFrame() override { out->push_back(tag + ":late"); }
  void OnDisable() override { out->push_back(tag + ":disable"); }
  void OnDestroy() override { out->push_back(tag + ":destroy"); }
};

using LogCapture = testsupport::LogLines;
}  // namespace

TEST(LifeCycle, HooksRunInOrderAcrossFramesAndDestruction) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* o = SceneObject::Create("A");
  o->AddComponent<Recorder>(&log, "a");
  // Both hooks ran inside AddComponent, before any frame was stepped.
  EXPECT_EQ(log, (Lines{"a:create", "a:enable"}));
  app.Step(2);
  App::Current().Destroy(o);
  EXPECT_FALSE(o->IsDestroyed());  // deferred to the end of the frame
  // The object takes part in this whole frame before it goes. That is why the expected list has
  // three frame and late pairs, followed by disable and destroy.
  app.Step();
  EXPECT_EQ(log, (Lines{"a:create", "a:enable", "a:first", "a:frame", "a:late", "a:frame", "a:late",
                        "a:frame", "a:late", "a:disable", "a:destroy"}));
}

TEST(LifeCycle, InactiveObjectDefersCreationUntilActivated) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* parent = SceneObject::Create("P");
  auto* child = SceneObject::Create("C", parent);
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  // The child is active by its own flag, but its parent is not, so not even the creation hook runs
  // yet.
  child->AddComponent<Recorder>(&log, "c");
  app.Step();
  EXPECT_TRUE(log.empty());
  // Activation runs the postponed hooks at once, without waiting for a step.
  parent->SetActive(true);
  EXPECT_EQ(log, (Lines{"c:create", "c:enable"}));
  // Toggled before any frame has run. Disable and enable repeat, but creation does not, and the
  // first-frame hook still runs exactly once afterwards.
  parent->SetActive(false);
  parent->SetActive(true);
  app.Step();
  EXPECT_EQ(log, (Lines{"c:create", "c:enable", "c:disable", "c:enable", "c:first", "c:frame", "c:late"}));
}

TEST(LifeCycle, DisabledBehaviourSkipsFramesAndResumesWithoutSecondFirstFrame) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* b = SceneObject::Create("A")->AddComponent<Recorder>(&log, "a");
  app.Step();
  b->SetEnabled(false);
  // Adds nothing to the list, which therefore goes straight from disable to enable.
  app.Step();
  b->SetEnabled(true);
  app.Step();
  EXPECT_EQ(log, (Lines{"a:create", "a:enable", "a:first", "a:frame", "a:late", "a:disable", "a:enable",
                        "a:frame", "a:late"}));
}

TEST(LifeCycle, FailureInAHookIsLoggedAndTheFrameGoesOn) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;
  LogCapture cap;

  auto* a = SceneObject::Create("A")->AddComponent<Recorder>(&log, "a");
  SceneObject::Create("B")->AddComponent<Recorder>(&log, "b");
  a->throwInFrame = true;
  app.Step();
  // Other behaviours must finish the same frame, including the late pass that follows the throwing
  // hook.
  EXPECT_NE(std::find(log.begin(), log.end(), "b:late"), log.end());
  ASSERT_FALSE(cap.Texts().empty());
  EXPECT_NE(cap.Texts().back().find("Exception: "), std::string::npos);
  EXPECT_NE(cap.Texts().back().find("boom in a"), std::string::npos);
}

TEST(Destruction, RefsTurnNullAtTheEndOfTheFrameAndChildrenGoToo) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* parent = SceneObject::Create("P");
  auto* child = SceneObject::Create("C", parent);
  Ref<Recorder> rec = child->AddComponent<Recorder>(&log, "c");
  Ref<SceneObject> refChild = child;
  ASSERT_TRUE(rec);
  App::Current().Destroy(parent);
  // Destroy only schedules, so the references hold until the step ends.
  EXPECT_TRUE(rec);
  app.Step();
  EXPECT_FALSE(rec);
  EXPECT_FALSE(refChild);
  EXPECT_EQ(rec.get(), nullptr);
  // Going through a dead reference throws instead of dereferencing null, while get() just returns
  // null. Code that may outlive its target has to test the reference first.
  EXPECT_THROW(rec->OnFrame(), MissingObjectError);
  EXPECT_TRUE(App::Current().activeScene().roots().empty());
}

TEST(Destruction, DelayedDestructionWaitsForGameTime) {
  // Each step advances game time by 0.1. After four steps 0.4 has passed and the object lives;
  // after six, 0.6 has passed the delay of 0.5. The fifth step is not checked on its own, as it
  // lands right on the limit.
  TestApp app(0.1f);
  Ref<SceneObject> o = SceneObject::Create("A");
  App::Current().Destroy(o.get(), 0.5f);
  app.Step(4);
  EXPECT_TRUE(o);
  app.Step(2);
  EXPECT_FALSE(o);
}

TEST(Destruction, DestroyingAComponentLeavesTheObject) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* o = SceneObject::Create("A");
  auto* r = o->AddComponent<Recorder>(&log, "a");
  // Takes the component rather than its object, so only the component is removed.
  App::Current().Destroy(r);
  app.Step();
  EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
  EXPECT_FALSE(o->IsDestroyed());
  EXPECT_EQ(log.back(), "a:destroy");
}

TEST(Lookup, ComponentsByKindInChildrenParentsAndScenes) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* root = SceneObject::Create("Root");
  auto* mid = SceneObject::Create("Mid", root);
  auto* leaf = SceneObject::Create("Leaf", mid);
  auto* r1 = leaf->AddComponent<Recorder>(&log, "leaf");
  auto* r2 = root->AddComponent<Recorder>(&log, "root");
  // The search begins with the object itself, so the root's own component wins over the one on the
  // leaf. Mid has none, so its search goes on to the leaf, or upwards to the root.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r2);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), r1);
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), r1);
  EXPECT_EQ(mid->GetComponentInParent<Recorder>(), r2);
  EXPECT_EQ(root->Find("Mid/Leaf"), leaf);
  EXPECT_EQ(root->Find("Mid/Nope"), nullptr);
  // Also makes the leaf inactive in the hierarchy. Plain searches now find one component, and
  // passing true brings the leaf's back into the result.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
  EXPECT_EQ(App::Current().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(App::Current().FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(leaf->Path(), "Root/Mid/Leaf");
}

TEST(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrameAndSurvivorsCarryOver) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  // A scene is registered as a function that creates its objects. It runs when the scene is
  // loaded, not here.
  App::Current().RegisterScene(
      "Game", [&] { SceneObject::Create("GameRoot")->AddComponent<Recorder>(&log, "game"); });
  Ref<SceneObject> plain = SceneObject::Create("Plain");
  auto* keeper = SceneObject::Create("Keeper");
  auto* keptChild = SceneObject::Create("KeptChild", keeper);
  keeper->MarkSurvivesSceneLoad();
  // The mark was set on the parent only, and the child reports it too.
  EXPECT_TRUE(keptChild->survivesSceneLoad());
  ASSERT_TRUE(App::Current().LoadScene("Game"));
  // LoadScene has returned true, yet the old scene is intact until the step ends.
  EXPECT_TRUE(plain);
  app.Step();
  EXPECT_FALSE(plain);
  EXPECT_FALSE(keeper->IsDestroyed());
  EXPECT_EQ(App::Current().activeScene().name(), "Game");
  // The new scene was built at the end of that step, so its behaviour has been created and enabled
  // but has had no frame.
  EXPECT_EQ(log, (Lines{"game:create", "game:enable"}));
  app.Step();
  EXPECT_EQ(log.back(), "game:late");
  // An unregistered name is reported by the return value, not by an exception.
  EXPECT_FALSE(App::Current().LoadScene("Nowhere"));
}
