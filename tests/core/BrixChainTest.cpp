/*
 * Tests a chain of steps with delays in seconds, driven by the frames of a TestApp. Execute makes
 * the chain with its first step, Then appends more, and nothing runs before Start. Steps made by
 * the fixture's Mark note their name and frame number, so a test can compare order and timing
 * against the frame in which it called Start. A finished chain first reports its end and releases
 * its step list a frame later.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/BrixChain.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "engine/Time.h"

using namespace engine;

namespace brix {
namespace {
class BrixChainTest : public testing::Test {
 protected:
  // Powers of two keep the summed time steps exact.
  BrixChainTest() : app(1.f / 64) { app.Step(); }
  int64_t Frame() const { return time().frameCount; }
  // Records the frame on which a step ran under its name.
  std::function<void()> Mark(const std::string& name) {
    // Frame() is read when the step runs, not when it is made. The step holds a pointer to the
    // fixture, so it must not outlive it.
    return [this, name] { ran.emplace_back(name, Frame()); };
  }
  TestApp app;
  std::vector<std::pair<std::string, int64_t>> ran;
};
using Ran = std::vector<std::pair<std::string, int64_t>>;
}  // namespace

TEST_F(BrixChainTest, FirstStepRunsInsideStartThenEndsAndReleases) {
  auto chain = BrixChain::Inst()->Execute(Mark("a"), 0);
  const int64_t f0 = Frame();
  chain->Start();
  EXPECT_EQ(ran, (Ran{{"a", f0}}));
  EXPECT_TRUE((*chain->infoList)[0]->invoked);
  EXPECT_FALSE(chain->IsEnd());
  // The end shows one frame after the last step and the list goes one frame after that, from when
  // on Then throws.
  app.Step();
  EXPECT_TRUE(chain->IsEnd());
  EXPECT_TRUE(chain->infoList.has_value());
  app.Step();
  EXPECT_FALSE(chain->infoList.has_value());
  EXPECT_THROW(chain->Then(Mark("late"), 0), std::logic_error);
}

TEST_F(BrixChainTest, AtMostOneStepPerFrame) {
  auto chain = BrixChain::Inst()->Execute(Mark("a"), 0)->Then(Mark("b"), 0)->Then(Mark("c"), 0);
  const int64_t f0 = Frame();
  chain->Start();
  app.Step(5);
  EXPECT_EQ(ran, (Ran{{"a", f0}, {"b", f0 + 1}, {"c", f0 + 2}}));
}

TEST_F(BrixChainTest, DelaysCountTheFramesAfterThePreviousStep) {
  auto chain = BrixChain::Inst()
                   ->Execute(Mark("a"), 0.5f)
                   ->Then(Mark("b"), 0.25f)
                   ->Then(nullptr, 0.125f)
                   ->Then(Mark("d"), 0);
  // Counted from here, b falls on 31 + 16 = 47, the empty step on 47 + 8 = 55 and d on 56.
  const int64_t f0 = Frame();
  chain->Start();
  app.Step(100);
  // a: 32 time steps of 1/64 s, the one of the frame of Start included; b: 16 frames after a;
  // the empty step waits 8 frames; d runs on the frame after it.
  EXPECT_EQ(ran, (Ran{{"a", f0 + 31}, {"b", f0 + 47}, {"d", f0 + 56}}));
  EXPECT_TRUE(chain->IsEnd());
}

TEST_F(BrixChainTest, At60FramesPerSecondHalfASecondIsAboutThirtyFrames) {
  app.SetDeltaTime(1.f / 60);
  app.Step();
  auto chain = BrixChain::Inst()->Execute(nullptr, 0)->Then(Mark("b"), 0.5f);
  const int64_t f0 = Frame();
  chain->Start();
  app.Step(40);
  ASSERT_EQ(ran.size(), 1u);
  // 1/60 has no exact binary form, so thirty summed steps may fall just short of 0.5 and need one
  // more.
  EXPECT_THAT(ran[0].second - f0, testing::AllOf(testing::Ge(30), testing::Le(31)));
}

TEST_F(BrixChainTest, FailingStepIsLoggedAndTheChainGoesOn) {
  std::vector<std::string> errors;
  int id = Log::AddMainThreadHandler([&](const std::string& m, const std::string&, LogLevel l) {
    if (l == LogLevel::Error) errors.push_back(m);
  });
  auto chain = BrixChain::Inst()->Execute([] { throw std::runtime_error("boom"); }, 0)->Then(Mark("b"), 0);
  chain->Start();
  app.Step(3);
  Log::RemoveHandler(id);
  // The fixed prefix is followed by the exception's type and its text.
  EXPECT_THAT(errors, testing::ElementsAre("ZelChain异常了：runtime_error: boom"));
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, "b");
}

TEST_F(BrixChainTest, StopBeforeADueStep) {
  auto chain = BrixChain::Inst()->Execute(Mark("a"), 0)->Then(Mark("b"), 0);
  chain->Start();
  // Stop ends the chain at once, but the list is released only on the next frame. Step a already
  // ran inside Start, so it alone is recorded.
  chain->Stop();  // b would be due on the next frame
  EXPECT_TRUE(chain->IsEnd());
  app.Step();
  EXPECT_FALSE(chain->infoList.has_value());
  app.Step(3);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(BrixChainTest, NothingRunsWithoutStart) {
  auto chain = BrixChain::Inst()->Execute(Mark("a"), 0);
  app.Step(3);
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(chain->IsEnd());
  ASSERT_TRUE(chain->infoList.has_value());
  EXPECT_FALSE((*chain->infoList)[0]->invoked);
}

TEST_F(BrixChainTest, ASecondStartDrivesTheSameChainTwiceAFrame) {
  auto chain = BrixChain::Inst()->Execute(Mark("a"), 0)->Then(Mark("b"), 0)->Then(Mark("c"), 0);
  const int64_t f0 = Frame();
  chain->Start();
  // Each Start drives the chain on its own: this one finds a done and runs b in the same frame.
  // The limit of one step per frame therefore holds for each Start, not for the chain.
  chain->Start();
  app.Step(3);
  EXPECT_EQ(ran, (Ran{{"a", f0}, {"b", f0}, {"c", f0 + 1}}));
}

}  // namespace brix
