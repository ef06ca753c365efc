/*
 * Runs whole frames through TestApp::Step and checks which hooks reach which behaviours, and in
 * what order. The recording behaviours append a line per hook to one list that the test owns, so
 * calls to different behaviours can be compared as a single sequence. Creating, enabling and
 * disabling write their lines at once, while first-frame, frame and late lines appear only when a
 * step runs. The later tests turn to destruction, seen through Ref handles that become empty, to
 * lookups in the object tree, and to scene loads, which take effect at the end of a step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "support/LogLines.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {
// Several recorders write to the same list, told apart by their tag. The list is held by raw
// pointer, so it has to live as long as any hook can still run.
struct Recorder : Behaviour {
  Lines* out;
  std::string tag;
  // Stays set once switched on, so every later OnFrame of this recorder throws as well.
  bool throwInFrame = false;
  std::function<void()> duringNextFrame;  // runs once, in the next OnFrame
  Recorder(Lines* o, std::string t) : out(o), tag(std::move(t)) {}
  void OnCreate() override { out->push_back(tag + ":create"); }
  void OnEnable() override { out->push_back(tag + ":enable"); }
  void OnFirstFrame() override { out->push_back(tag + ":first"); }
  void OnFrame() override {
    out->push_back(tag + ":frame");
    // The member is emptied before the action is called, so the action runs once even if it
    // throws, and it may store a new one for the following frame.
    if (auto f = std::exchange(duringNextFrame, nullptr)) f();
    // Thrown after the line is recorded, so the failing call itself still shows in the list.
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
  EXPECT_EQ(log, (Lines{"a:create", "a:enable"}));
  // The first-frame hook comes once, ahead of the first OnFrame; the second step adds only a frame
  // and a late line.
  app.Step(2);
  App::Current().Destroy(o);
  EXPECT_FALSE(o->IsDestroyed());  // deferred to the end of the frame
  // The object still gets a full frame in this step before it goes, hence three frame and late
  // pairs in total, followed by disable and destroy.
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
  child->AddComponent<Recorder>(&log, "c");
  // A step with the parent inactive must leave no line at all, not even the create one, though the
  // child's own flag is still on.
  app.Step();
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  EXPECT_EQ(log, (Lines{"c:create", "c:enable"}));
  // Switched off and on again before any step has run for it: creation is not repeated, and the
  // first-frame hook waits until the step after the second enable.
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
  // This step leaves no trace in the expected list: a:disable is directly followed by a:enable.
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
  // B was added after A, so its late line proves that the loop went past the throwing OnFrame and
  // also reached the late pass.
  EXPECT_NE(std::find(log.begin(), log.end(), "b:late"), log.end());
  // Must stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(cap.Texts().empty());
  EXPECT_NE(cap.Texts().back().find("Exception: "), std::string::npos);
  EXPECT_NE(cap.Texts().back().find("boom in a"), std::string::npos);
}

// Only the per-frame step, for kinds that have no other.
struct FrameOnly : Behaviour {
  Lines* out;
  explicit FrameOnly(Lines* o) : out(o) {}
  void OnFrame() override { out->push_back("f:frame"); }
};
// Has a first-frame hook and a late step but no OnFrame, so the two per-frame passes have to keep
// separate track of who takes part.
struct LateOnly : Behaviour {
  Lines* out;
  explicit LateOnly(Lines* o) : out(o) {}
  void OnFirstFrame() override { out->push_back("l:first"); }
  void OnLateFrame() override { out->push_back("l:late"); }
};
// Needs its first-frame hook once and must then cost nothing in later frames.
struct NoFrameSteps : Behaviour {
  Lines* out;
  explicit NoFrameSteps(Lines* o) : out(o) {}
  void OnFirstFrame() override { out->push_back("n:first"); }
};

// Two steps give n:first and l:first, then two pairs of f:frame and l:late. Switching the
// behaviour and its object off and on writes nothing, as these kinds record neither hook, and the
// last step adds exactly one more pair. A behaviour put back twice, or given its first frame
// again, would show as an extra line.
TEST(LifeCycle, KindsRunOnlyTheFrameStepsTheyHave) {
  Lines log;
  TestApp app;
  auto* o = SceneObject::Create("A");
  o->AddComponent<NoFrameSteps>(&log);
  o->AddComponent<LateOnly>(&log);
  auto* f = o->AddComponent<FrameOnly>(&log);
  app.Step(2);
  f->SetEnabled(false);
  f->SetEnabled(true);
  o->SetActive(false);
  o->SetActive(true);
  app.Step();
  EXPECT_EQ(log,
            (Lines{"n:first", "l:first", "f:frame", "l:late", "f:frame", "l:late", "f:frame", "l:late"}));
}

// What one behaviour does to others during its per-frame step takes effect at once: a behaviour
// taken off the loop is not called again, one put on it waits for the next pass of that step.
TEST(LifeCycle, ChangesMadeDuringAFrameTakeEffectInOrder) {
  struct Case {
    const char* name;
    std::function<void(Recorder* b, Lines* log)> act;  // run by "a" during its OnFrame
    // The list is cleared between the two frames, so each holds only its own frame's lines. An
    // entry wrongly left on the loop often shows only in the second.
    Lines thisFrame, nextFrame;
  };
  // In the cases that act on "b", it was created after "a", so its OnFrame is still to come when
  // the action runs. The added "c" is created and enabled at once but gets no frame or late line
  // in that frame; the next one opens with c:first, ahead of a:frame.
  const Case cases[] = {
      {"disable a later one",
       [](Recorder* b, Lines*) { b->SetEnabled(false); },
       {"a:frame", "b:disable", "a:late"},
       {"a:frame", "a:late"}},
      {"disable and enable a later one",
       [](Recorder* b, Lines*) {
         // Coming back during the frame pass costs "b" its OnFrame in this pass, but the late pass
         // has not begun, so b:late still runs in the same frame.
         b->SetEnabled(false);
         b->SetEnabled(true);
       },
       {"a:frame", "b:disable", "b:enable", "a:late", "b:late"},
       {"a:frame", "b:frame", "a:late", "b:late"}},
      {"disable, enable and disable a later one",
       [](Recorder* b, Lines*) {
         // The last state wins. If the enable in the middle left a waiting entry behind, a b:frame
         // or b:late line would turn up in one of the two lists.
         b->SetEnabled(false);
         b->SetEnabled(true);
         b->SetEnabled(false);
       },
       {"a:frame", "b:disable", "b:enable", "b:disable", "a:late"},
       {"a:frame", "a:late"}},
      {"destroy a later one now",
       [](Recorder* b, Lines*) { App::Current().DestroyImmediate(b->sceneObject()); },
       {"a:frame", "b:disable", "b:destroy", "a:late"},
       {"a:frame", "a:late"}},
      {"destroy a later one at the end of the frame",
       [](Recorder* b, Lines*) { App::Current().Destroy(b->sceneObject()); },
       {"a:frame", "b:frame", "a:late", "b:late", "b:disable", "b:destroy"},
       {"a:frame", "a:late"}},
      {"deactivate the later one's object",
       [](Recorder* b, Lines*) { b->sceneObject()->SetActive(false); },
       {"a:frame", "b:disable", "a:late"},
       {"a:frame", "a:late"}},
      {"add a behaviour",
       [](Recorder*, Lines* log) { SceneObject::Create("C")->AddComponent<Recorder>(log, "c"); },
       {"a:frame", "c:create", "c:enable", "b:frame", "a:late", "b:late"},
       {"c:first", "a:frame", "b:frame", "c:frame", "a:late", "b:late", "c:late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines log;
    TestApp app;
    auto* a = SceneObject::Create("A")->AddComponent<Recorder>(&log, "a");
    auto* b = SceneObject::Create("B")->AddComponent<Recorder>(&log, "b");
    // Uses up the create, enable and first-frame lines, so that after the clear only the steps
    // under test are recorded.
    app.Step();
    log.clear();
    a->duringNextFrame = [&] { c.act(b, &log); };
    app.Step();
    EXPECT_EQ(log, c.thisFrame);
    log.clear();
    app.Step();
    EXPECT_EQ(log, c.nextFrame);
    App::Current().Shutdown();
  }
}

TEST(LifeCycle, ABehaviourThatDisablesAnEarlierOneAndItselfLeavesTheRestRunning) {
  Lines log;
  TestApp app;
  auto* a = SceneObject::Create("A")->AddComponent<Recorder>(&log, "a");
  auto* b = SceneObject::Create("B")->AddComponent<Recorder>(&log, "b");
  SceneObject::Create("C")->AddComponent<Recorder>(&log, "c");
  app.Step();
  log.clear();
  // By now "a" has had its OnFrame and "c" has not. Taking out an entry before the current
  // position and the current one itself must not make the pass skip "c", and "a" must not run a
  // second time in this pass although it is back on the list. From the late pass on, the order is
  // "c" before "a".
  b->duringNextFrame = [&] {
    a->SetEnabled(false);
    b->SetEnabled(false);
    a->SetEnabled(true);  // back on the list, after c
  };
  app.Step(2);
  EXPECT_EQ(log, (Lines{"a:frame", "b:frame", "a:disable", "b:disable", "a:enable", "c:frame", "c:late",
                        "a:late", "c:frame", "a:frame", "c:late", "a:late"}));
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
  // The request alone does not empty the handle; that happens when the step carries it out.
  EXPECT_TRUE(rec);
  app.Step();
  EXPECT_FALSE(rec);
  EXPECT_FALSE(refChild);
  EXPECT_EQ(rec.get(), nullptr);
  // Going through an empty Ref throws instead of following a null pointer; get() is the way to ask
  // without an exception.
  EXPECT_THROW(rec->OnFrame(), MissingObjectError);
  EXPECT_TRUE(App::Current().activeScene().roots().empty());
}

TEST(Destruction, DelayedDestructionWaitsForGameTime) {
  TestApp app(0.1f);
  Ref<SceneObject> o = SceneObject::Create("A");
  // At 0.1 per step the delay of 0.5 runs out around the fifth step. The checks come after the
  // fourth and the sixth, so float rounding near the fifth cannot tip the result.
  App::Current().Destroy(o.get(), 0.5f);
  app.Step(4);
  EXPECT_TRUE(o);
  app.Step(2);
  EXPECT_FALSE(o);
}

TEST(Destruction, ADestructionThatADestroyHookAsksForRunsInTheSameFrame) {
  // Asks for another destruction from inside OnDestroy, that is, while the end-of-frame
  // destructions are already being carried out.
  struct PassesItOn : Behaviour {
    SceneObject* next = nullptr;
    void OnDestroy() override {
      if (next) App::Current().Destroy(next);
    }
  };
  TestApp app(0.1f);
  std::vector<Ref<SceneObject>> chain;
  for (int i = 0; i < 3; ++i) chain.emplace_back(SceneObject::Create("C" + std::to_string(i)));
  // Links C0 to C1 and C1 to C2. C2 gets no component, so the chain ends there.
  for (int i = 0; i < 2; ++i) chain[i]->AddComponent<PassesItOn>()->next = chain[i + 1].get();
  Ref<SceneObject> later = SceneObject::Create("Later");
  // With 0.1 per step, 0.15 lies between the first step and the second. "Later" thus shows that
  // working through the chain in one frame does not bring delayed requests forward.
  App::Current().Destroy(later.get(), 0.15f);
  App::Current().Destroy(chain[0].get());
  app.Step();
  for (const auto& c : chain) EXPECT_FALSE(c);
  EXPECT_TRUE(later);
  app.Step();
  EXPECT_FALSE(later);
}

TEST(Destruction, DestroyingAComponentLeavesTheObject) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  auto* o = SceneObject::Create("A");
  auto* r = o->AddComponent<Recorder>(&log, "a");
  App::Current().Destroy(r);
  app.Step();
  // Asked through the object, as the component pointer should no longer be used after the step.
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
  // The search starts with the object itself, so the root finds its own recorder before the
  // leaf's. The parent search below starts at the object too.
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r2);
  EXPECT_EQ(mid->GetComponentInChildren<Recorder>(), r1);
  EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), r1);
  EXPECT_EQ(mid->GetComponentInParent<Recorder>(), r2);
  EXPECT_EQ(root->Find("Mid/Leaf"), leaf);
  EXPECT_EQ(root->Find("Mid/Nope"), nullptr);
  // This also makes the leaf inactive in the hierarchy, so the plain searches find only the root's
  // recorder, and passing true brings the count back to two.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
  EXPECT_EQ(App::Current().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(App::Current().FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(leaf->Path(), "Root/Mid/Leaf");
}

TEST(Scenes, ATreeMovedUnderASurvivorSurvivesDownToItsDeepestObject) {
  TestApp app;
  App::Current().RegisterScene("Game", [] {});
  auto* keeper = SceneObject::Create("Keeper");
  keeper->MarkSurvivesSceneLoad();
  auto* top = SceneObject::Create("Top");
  auto* mid = SceneObject::Create("Mid", top);
  Ref<SceneObject> leaf = SceneObject::Create("Leaf", mid);
  // The mark has to travel from the keeper through "Top" and "Mid" to the leaf, not just to the
  // object that was moved.
  top->SetParent(keeper);
  EXPECT_TRUE(leaf->survivesSceneLoad());
  leaf->SetParent(nullptr);  // a root of the scene its tree was in
  EXPECT_TRUE(leaf->survivesSceneLoad());
  // If the load were refused, the leaf would still be there at the end and the test would prove
  // nothing.
  ASSERT_TRUE(App::Current().LoadScene("Game"));
  app.Step();
  app.Step();
  EXPECT_TRUE(leaf);
}

TEST(Scenes, LoadReplacesTheSceneAtTheEndOfTheFrameAndSurvivorsCarryOver) {
  Lines log;  // outlives the app, whose teardown still runs hooks
  TestApp app;

  // Registering only stores the function. It runs when the load is carried out, so the captured
  // list must still exist then.
  App::Current().RegisterScene(
      "Game", [&] { SceneObject::Create("GameRoot")->AddComponent<Recorder>(&log, "game"); });
  Ref<SceneObject> plain = SceneObject::Create("Plain");
  auto* keeper = SceneObject::Create("Keeper");
  auto* keptChild = SceneObject::Create("KeptChild", keeper);
  // Marked after the child was attached, so the mark has to reach children that are already there.
  keeper->MarkSurvivesSceneLoad();
  EXPECT_TRUE(keptChild->survivesSceneLoad());
  ASSERT_TRUE(App::Current().LoadScene("Game"));
  // The load has been accepted, but the old scene stays whole until the step ends.
  EXPECT_TRUE(plain);
  app.Step();
  EXPECT_FALSE(plain);
  EXPECT_FALSE(keeper->IsDestroyed());
  EXPECT_EQ(App::Current().activeScene().name(), "Game");
  // The new scene is built after this frame's passes, so its behaviour has been created and
  // enabled but waits for the next step to get its first frame.
  EXPECT_EQ(log, (Lines{"game:create", "game:enable"}));
  app.Step();
  EXPECT_EQ(log.back(), "game:late");
  EXPECT_FALSE(App::Current().LoadScene("Nowhere"));
}
