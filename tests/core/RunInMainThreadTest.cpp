/*
 * Checks when, where and in what order queued work runs. The tests hand callables to
 * RunInMainThread with Run or EnqueueAsync, and nothing runs until app.Step() drives a frame on
 * the test's own thread. Inst() must have been called under the current app for the queue to be
 * drained, which the last test shows by leaving it out at first. A failure takes one of two ways
 * out: into the log for Run, into the future for EnqueueAsync.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/RunInMainThread.h"
#include "engine/Log.h"
#include "engine/TestApp.h"

using namespace engine;

namespace brix {

TEST(RunInMainThread, WorkFromSeveralThreadsRunsOnTheMainThreadInQueuingOrder) {
  std::vector<int> order;
  TestApp app;
  RunInMainThread::Inst();
  const auto main = std::this_thread::get_id();
  bool allOnMain = true;
  constexpr int kThreads = 4, kEach = 250;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        RunInMainThread::Run([&, t, i] {
          allOnMain = allOnMain && std::this_thread::get_id() == main;
          // Packs thread and item into one number: item 7 of thread 2 is 2 * 250 + 7 = 507, and
          // 507 / 250 and 507 % 250 give both back. The vector needs no lock because only the
          // drain touches it.
          order.push_back(t * kEach + i);
        });
    });
  for (auto& w : workers) w.join();
  // The workers have ended, so all 1000 items are queued, yet no frame has passed to run them.
  EXPECT_TRUE(order.empty());
  app.Step();
  ASSERT_EQ(order.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_TRUE(allOnMain);
  // Each thread's entries keep their own order.
  std::vector<int> last(kThreads, -1);
  for (int v : order) {
    // Starting from -1 lets item 0 pass. How the threads interleave is left open.
    EXPECT_GT(v % kEach, last[v / kEach]);
    last[v / kEach] = v % kEach;
  }
}

TEST(RunInMainThread, WorkQueuedDuringTheDrainRunsInTheSameFrame) {
  std::vector<std::string> seen;
  TestApp app;
  RunInMainThread::Inst();
  RunInMainThread::Run([&] {
    seen.push_back("first");
    // Joins the queue behind "second", which is already waiting by the time "first" runs.
    RunInMainThread::Run([&] { seen.push_back("nested"); });
  });
  RunInMainThread::Run([&] { seen.push_back("second"); });
  app.Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "nested"}));
}

TEST(RunInMainThread, EnqueueAsyncCompletesWithTrueOrTheFailure) {
  std::vector<std::string> logged;
  TestApp app;
  RunInMainThread::Inst();
  int id = Log::AddThreadedHandler(
      [&](const std::string& m, const std::string&, LogLevel) { logged.push_back(m); });
  bool ran = false;
  auto ok = RunInMainThread::EnqueueAsync([&] { ran = true; });
  auto bad = RunInMainThread::EnqueueAsync([] { throw std::runtime_error("async broke"); });
  bool after = false;
  RunInMainThread::Run([&] { after = true; });
  EXPECT_EQ(ok.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  app.Step();
  // The handler refers to a local vector, so it must go before the test returns.
  Log::RemoveHandler(id);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(after);
  // get() would block this thread for good on a future that the Step had not completed.
  EXPECT_TRUE(ok.get());
  EXPECT_THROW(bad.get(), std::runtime_error);
  EXPECT_TRUE(logged.empty());  // the failure went to the future only
}

TEST(RunInMainThread, FailureOfRunIsLoggedAndTheRestStillRuns) {
  std::vector<std::string> logged;
  TestApp app;
  RunInMainThread::Inst();
  int id = Log::AddThreadedHandler(
      [&](const std::string& m, const std::string&, LogLevel) { logged.push_back(m); });
  bool after = false;
  RunInMainThread::Run([] { throw std::runtime_error("run broke"); });
  RunInMainThread::Run([&] { after = true; });
  app.Step();
  Log::RemoveHandler(id);
  EXPECT_TRUE(after);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("run broke"), std::string::npos);
}

TEST(RunInMainThread, NothingRunsBeforeInstIsRead) {
  bool ran = false;
  {
    TestApp app;
    RunInMainThread::Inst();
    app.Step();  // a dispatcher from an earlier app is gone with it
  }
  TestApp app;
  RunInMainThread::Run([&] { ran = true; });
  // Queued work is kept, not dropped, while no dispatcher exists: three frames leave it waiting,
  // and one frame after Inst() runs it.
  app.Step(3);
  EXPECT_FALSE(ran);
  RunInMainThread::Inst();
  app.Step();
  EXPECT_TRUE(ran);
}

}  // namespace brix
