/*
 * Checks coroutine tasks that a behaviour starts and the app resumes frame by frame: waits for
 * frames, seconds, conditions and other tasks, and the ways a task ends early. The small tasks
 * report through pointers to locals of the test, so those locals have to outlive the tasks' last
 * step.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/TestApp.h"

using namespace engine;

namespace {
struct Host : Behaviour {};

Task Steps(std::vector<int64_t>* frames) {
  frames->push_back(time().frameCount);
  co_await NextFrame{};
  frames->push_back(time().frameCount);
  co_await NextFrame{};
  frames->push_back(time().frameCount);
}

Task WaitGame(float s, double* doneAt) {
  co_await WaitSeconds{s};
  *doneAt = time().time;
}

Task WaitReal(float s, double* doneAt) {
  co_await WaitRealSeconds{s};
  *doneAt = time().realtimeSinceStartup;
}

Task Child(int* stage) {
  *stage = 1;
  co_await NextFrame{};
  co_await NextFrame{};
  *stage = 2;
}

Task Parent(int* stage, int64_t* resumedAt) {
  co_await Child(stage);
  *resumedAt = time().frameCount;
}

Task Fails() {
  // Puts the throw into a later frame, so it happens while the app resumes the task and not inside
  // StartTask.
  co_await NextFrame{};
  throw std::runtime_error("task broke");
}

Task Forever(int* count) {
  for (;;) {
    ++*count;
    co_await NextFrame{};
  }
}
}  // namespace

TEST(Tasks, FirstStepRunsInsideStartThenOneStepPerFrame) {
  TestApp app;
  auto* h = SceneObject::Create("H")->AddComponent<Host>();
  std::vector<int64_t> frames;
  TaskRef t = h->StartTask(Steps(&frames));
  EXPECT_EQ(frames, (std::vector<int64_t>{0}));
  app.Step();
  app.Step();
  EXPECT_EQ(frames, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_TRUE(t.IsDone());
}

TEST(Tasks, GameSecondsFollowTimeScaleAndRealSecondsDoNot) {
  TestApp app(0.1f);
  auto* h = SceneObject::Create("H")->AddComponent<Host>();
  time().timeScale = 0.5f;
  double game = -1, real = -1;
  h->StartTask(WaitGame(0.5f, &game));
  h->StartTask(WaitReal(0.5f, &real));
  // Each frame adds 0.1 s of real time but 0.05 s of game time, so 0.5 s takes five frames for one
  // and ten for the other.
  app.Step(5);
  EXPECT_NEAR(real, 0.5, 1e-6);
  EXPECT_LT(game, 0);
  app.Step(5);
  EXPECT_NEAR(game, 0.5, 1e-6);
}

TEST(Tasks, ConditionAndAwaitedTask) {
  TestApp app;
  auto* h = SceneObject::Create("H")->AddComponent<Host>();
  bool flag = false;
  int resumed = 0;
  // The captures live in the lambda object, not in the coroutine, so waiter must stay alive until
  // the task ends.
  auto waiter = [&]() -> Task {
    co_await WaitUntil{[&] { return flag; }};
    ++resumed;
  };
  h->StartTask(waiter());
  app.Step(3);
  EXPECT_EQ(resumed, 0);
  flag = true;
  app.Step();
  EXPECT_EQ(resumed, 1);

  int stage = 0;
  int64_t at = -1;
  h->StartTask(Parent(&stage, &at));
  EXPECT_EQ(stage, 1);
  app.Step(2);
  EXPECT_EQ(stage, 2);
  app.Step();
  EXPECT_GE(at, 0);
}

TEST(Tasks, StopWhenHostDeactivatedOrDestroyedAndFailuresAreContained) {
  TestApp app;
  auto* o = SceneObject::Create("H");
  auto* h = o->AddComponent<Host>();
  int count = 0;
  TaskRef t = h->StartTask(Forever(&count));
  app.Step(2);
  EXPECT_EQ(count, 3);
  o->SetActive(false);
  o->SetActive(true);
  app.Step(2);
  // One count from the start and two from the frames; switching the object on again does not
  // revive the task.
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(t.IsDone());

  int count2 = 0;
  h->StartTask(Forever(&count2));
  App::Current().Destroy(o);
  app.Step(3);
  // Counted once at the start; the bound leaves room for one more step before the destruction
  // takes effect.
  EXPECT_LE(count2, 2);

  std::vector<std::string> lines;
  int id = Log::AddThreadedHandler(
      [&](const std::string& m, const std::string&, LogLevel) { lines.push_back(m); });
  auto* h2 = SceneObject::Create("H2")->AddComponent<Host>();
  TaskRef f = h2->StartTask(Fails());
  app.Step();
  // Removed before the assertions, because ASSERT_EQ can leave the test early and the handler
  // refers to a local list.
  Log::RemoveHandler(id);
  EXPECT_TRUE(f.Failed());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("task broke"), std::string::npos);
}
