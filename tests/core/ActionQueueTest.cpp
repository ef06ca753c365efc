/*
 * Drives an action queue, its timed children and the base action life cycle by passing game times
 * in by hand, with no real clock involved. Start and end notices travel through BrixEventManager
 * and reach the fixture's handlers only when the test app steps a frame, where they are kept as
 * short texts. The tests therefore alternate an update with a delivery and compare the texts of
 * that one frame. An update carries a queue through one transition at a time, which is why starts,
 * ends and removals fall on separate ticks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/BrixEventManager.h"
#include "core/DurationalAction.h"
#include "engine/TestApp.h"

using namespace engine;

namespace brix {
namespace {
// Records the start and end events as the event manager delivers them ("start 1", "end 1").
class ActionQueueTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the app already exists when the manager is fetched
  // and both callbacks are ready to be registered.
  ActionQueueTest() {
    auto* em = BrixEventManager::Inst();
    em->RegisterEvent(EventID::Event_OnActionStart, onStart);
    em->RegisterEvent(EventID::Event_OnActionEnd, onEnd);
  }
  // One owner tick at game time t, then a frame to deliver what it sent.
  std::vector<std::string> Tick(BaseAction& a, float t) {
    a.UpdateAction(t);
    return Deliver();
  }
  // Clearing first limits the result to what this frame delivers. Events sent earlier but still
  // queued are part of it.
  std::vector<std::string> Deliver() {
    events.clear();
    app.Step();
    return events;
  }
  TestApp app;
  std::vector<std::string> events;
  // The unchecked cast relies on start and end events carrying an integer parameter, whose value
  // is the action's id (the first constructor argument).
  BrixEventCallback onStart{[this](int32_t, BrixEventParam* p) {
    events.push_back("start " + std::to_string(static_cast<BrixIntEventParam*>(p)->value));
  }};
  BrixEventCallback onEnd{[this](int32_t, BrixEventParam* p) {
    events.push_back("end " + std::to_string(static_cast<BrixIntEventParam*>(p)->value));
  }};
};
using Events = std::vector<std::string>;

// Logs the hooks in call order. The update line prints lastUpdateTime(), so it also shows that the
// new time is stored before the hook runs. std::to_string writes six decimals, hence "update
// 3.000000".
struct Recording : BaseAction {
  using BaseAction::BaseAction;
  std::vector<std::string> calls;
  void OnStartActin() override { calls.push_back("start"); }
  void OnUpdateAction() override { calls.push_back("update " + std::to_string(lastUpdateTime())); }
  void OnEndAction() override { calls.push_back("end"); }
};
}  // namespace

TEST_F(ActionQueueTest, ChildrenRunOneAfterAnotherOneStepPerTick) {
  ActionQueue queue(100, 0);
  auto first = std::make_shared<DurationalAction>(1, 7, 1.f);
  auto second = std::make_shared<DurationalAction>(2, 7, 0.5f);
  queue.AddAction(first);
  queue.AddAction(second);
  queue.StartAction(0);
  EXPECT_EQ(Deliver(), (Events{"start 100"}));

  const std::pair<float, Events> ticks[] = {
      {0.25f, {"start 1"}}, {0.5f, {}},       {0.75f, {}}, {1.f, {}},
      {1.25f, {"end 1"}},   // 1 s since the start tick
      {1.5f, {"start 2"}},  // the next child starts on the following tick
      {1.75f, {}},          {2.f, {"end 2"}}, {2.25f, {}},
  };
  // All times are multiples of 0.25 and exact in binary, so plain equality holds. The second child
  // starts at 1.5 and lasts 0.5, so it ends on the tick at 2.
  for (const auto& [t, expected] : ticks) EXPECT_EQ(Tick(queue, t), expected) << t;
  EXPECT_EQ(first->startTime(), 0.25f);
  EXPECT_EQ(first->endTime(), 1.25f);
  EXPECT_EQ(second->startTime(), 1.5f);
  EXPECT_EQ(second->lastUpdateTime(), 2.f);
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_FALSE(queue.isEnded());  // a queue never ends by itself
}

TEST_F(ActionQueueTest, RemovedWaitingActionEndsAtOnceAndIsSkipped) {
  ActionQueue queue(100, 0);
  auto running = std::make_shared<DurationalAction>(1, 0, 0.25f);
  auto waiting = std::make_shared<DurationalAction>(2, 0, 1.f);
  auto stranger = std::make_shared<DurationalAction>(3, 0, 1.f);
  queue.AddAction(running);
  queue.AddAction(waiting);
  queue.StartAction(0);
  Deliver();
  EXPECT_EQ(Tick(queue, 1), (Events{"start 1"}));

  queue.RemoveAction(waiting.get());
  queue.RemoveAction(stranger.get());  // not in the queue: untouched
  EXPECT_EQ(Deliver(), (Events{"end 2"}));
  EXPECT_TRUE(waiting->isEnded());
  // An action removed before it started gets -1 as its end time, not the queue's current time of
  // 1.
  EXPECT_EQ(waiting->endTime(), -1.f);
  EXPECT_FALSE(stranger->isEnded());

  // The running child started at 1 and lasts 0.25, so it is overdue at 2. That tick only ends it;
  // dropping the removed action takes the next one.
  EXPECT_EQ(Tick(queue, 2), (Events{"end 1"}));
  EXPECT_FALSE(queue.IsEmpty());        // the removed one leaves when it reaches the head
  EXPECT_EQ(Tick(queue, 3), Events{});  // ... and never starts
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_FALSE(waiting->isStarted());
}

// Repeated calls must leave the first result alone: the start time stays 1 despite the start at 2,
// and the end time stays 4 despite the end at 5.
TEST_F(ActionQueueTest, EachTransitionHappensOnceWithItsHooks) {
  Recording a(5, 1);
  a.UpdateAction(0.5f);  // not started: nothing
  a.StartAction(1);
  a.StartAction(2);
  a.UpdateAction(3);
  EXPECT_EQ(Deliver(), (Events{"start 5"}));
  a.EndAction(4);
  a.EndAction(5);
  a.UpdateAction(6);  // ended: nothing
  EXPECT_EQ(Deliver(), (Events{"end 5"}));
  EXPECT_THAT(a.calls, testing::ElementsAre("start", "update 3.000000", "end"));
  EXPECT_EQ(a.startTime(), 1.f);
  EXPECT_EQ(a.endTime(), 4.f);
  EXPECT_EQ(a.lastUpdateTime(), 3.f);
  EXPECT_EQ(a.actionId(), 5);
  EXPECT_EQ(a.actionType(), 1);
  EXPECT_FALSE(a.IsActionEnd());  // a plain action never ends by itself
}

// The tick at 1 only starts the child, so its first update carries time 2.
TEST_F(ActionQueueTest, ChildIsNotUpdatedOnItsStartTick) {
  ActionQueue queue(100, 0);
  auto child = std::make_shared<Recording>(1, 0);
  queue.AddAction(child);
  queue.StartAction(0);
  queue.UpdateAction(1);
  queue.UpdateAction(2);
  queue.UpdateAction(3);
  EXPECT_THAT(child->calls, testing::ElementsAre("start", "update 2.000000", "update 3.000000"));
  EXPECT_FALSE(queue.IsEmpty());
}

TEST_F(ActionQueueTest, DurationalProgressAndEnd) {
  struct Case {
    float duration, elapsed, progress;
    bool ended;
  };
  const Case cases[] = {
      {2, 0, 0, false}, {2, 0.5f, 0.25f, false}, {2, 2, 1, true},
      {2, 3, 1, true},  {0, 0, 1, true},         {-1, 0, 1, true},
  };
  // Progress is elapsed time over duration, capped at 1: 0.5 / 2 gives 0.25, while 3 / 2 gives 1.
  // A zero or negative duration counts as complete at once. Starting at 10 shows that elapsed time
  // is measured from the start and not from zero.
  for (const auto& c : cases) {
    DurationalAction a(1, 0, c.duration);
    a.StartAction(10);
    a.UpdateAction(10 + c.elapsed);
    EXPECT_EQ(a.GetProgress(), c.progress) << c.duration << " " << c.elapsed;
    EXPECT_EQ(a.IsActionEnd(), c.ended) << c.duration << " " << c.elapsed;
  }
}

}  // namespace brix
