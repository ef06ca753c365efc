/*
 * Checks how the event manager delivers: SendEvent queues until the app steps a frame, while
 * SendEventNow calls the handlers inside the call. Listeners append "tag:id:value" lines to one
 * shared list, so the order and number of deliveries can be compared as text. A listener's `extra`
 * hook lets a test send, register, reset or throw from inside a delivery, which is where most of
 * the rules matter.
 */
#include <gtest/gtest.h>

#include "core/BrixEventManager.h"
#include "engine/Log.h"
#include "engine/TestApp.h"

using namespace engine;

namespace brix {
namespace {
using Lines = std::vector<std::string>;

struct Listener {
  Lines* out;
  std::string tag;
  std::function<void(int32_t, BrixEventParam*)> extra;
  // The line is written before `extra` runs, so a nested delivery shows up after its cause, and a
  // handler that throws has still left its line. An event without a parameter arrives as null and
  // prints "none".
  void Handle(int32_t id, BrixEventParam* p) {
    std::string v = p ? std::to_string(static_cast<BrixIntEventParam*>(p)->value) : "none";
    out->push_back(tag + ":" + std::to_string(id) + ":" + v);
    if (extra) extra(id, p);
  }
  // Builds a new callback on each call, bound to this listener's address, so the listener has to
  // stay where it is while registered.
  BrixEventCallback cb() { return BrixEventCallback(this, &Listener::Handle); }
};

auto Int(int v) { return std::make_shared<BrixIntEventParam>(v); }
}  // namespace

TEST(BrixEventManager, QueuedEventsArriveInOrderInOnePass) {
  Lines out;
  TestApp app;
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"};
  em->RegisterEvent(1, a.cb());
  em->RegisterEvent(2, a.cb());
  em->SendEvent(1, Int(10));
  em->SendEvent(2);
  em->SendEvent(3, Int(0));  // no handler: dropped
  EXPECT_TRUE(out.empty());
  app.Step();
  EXPECT_EQ(out, (Lines{"a:1:10", "a:2:none"}));
  EXPECT_EQ(em->QueuedCount(), 0u);
}

TEST(BrixEventManager, HandlerEqualityByObjectAndMethod) {
  Lines out;
  TestApp app;
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"}, b{&out, "b"};
  em->RegisterEvent(1, a.cb());
  em->RegisterEvent(1, b.cb());
  em->RegisterEvent(1, a.cb());  // again: once, and now last
  em->SendEventNow(1, Int(1));
  EXPECT_EQ(out, (Lines{"b:1:1", "a:1:1"}));
  em->UnRegisterEvent(1, BrixEventCallback(&b, &Listener::Handle));  // built anew
  em->UnRegisterEvent(1, a.cb());
  EXPECT_FALSE(em->HasHandlers(1));
  em->UnRegisterEvent(1, a.cb());  // nothing registered: nothing happens
  em->UnRegisterEvent(99, a.cb());
}

TEST(BrixEventManager, EventsSentDuringAPassJoinItAndNowNests) {
  Lines out;
  TestApp app;
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"}, nested{&out, "n"};
  em->RegisterEvent(2, a.cb());
  em->RegisterEvent(3, nested.cb());
  // Handling event 1 queues value 20 behind the waiting value 2 but runs event 3 on the spot. That
  // gives 1, 30, 2, 20, all within a single frame.
  a.extra = [&](int32_t id, BrixEventParam*) {
    if (id == 1) {
      em->SendEvent(2, Int(20));
      em->SendEventNow(3, Int(30));
    }
  };
  em->RegisterEvent(1, a.cb());
  em->SendEvent(1, Int(1));
  em->SendEvent(2, Int(2));
  app.Step();
  EXPECT_EQ(out, (Lines{"a:1:1", "n:3:30", "a:2:2", "a:2:20"}));
}

// The first delivery works on the list {a, b}: a removes b and adds late, yet b still receives
// value 1. The second looks the list up again, finds {a, late}, and so b misses value 2.
TEST(BrixEventManager, HandlerListIsLookedUpAtDeliveryAndFixedDuringIt) {
  Lines out;
  TestApp app;
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"}, b{&out, "b"}, late{&out, "late"};
  em->SendEvent(1, Int(1));
  em->RegisterEvent(1, a.cb());  // registered between send and delivery: receives it
  a.extra = [&](int32_t, BrixEventParam*) {
    em->UnRegisterEvent(1, b.cb());  // takes effect from the next delivery
    em->RegisterEvent(1, late.cb());
  };
  em->RegisterEvent(1, b.cb());
  em->SendEvent(1, Int(2));
  app.Step();
  EXPECT_EQ(out, (Lines{"a:1:1", "b:1:1", "a:1:2", "late:1:2"}));
}

TEST(BrixEventManager, SharedRecordShowsItsLastValuesAndResetEndsThePass) {
  Lines out;
  TestApp app;
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"};
  em->RegisterEvent(1, a.cb());
  auto rec = Int(1);
  em->SendEvent(1, rec);
  // The queue holds the record itself and not a copy, so the change also reaches the event sent
  // before it.
  rec->value = 2;
  em->SendEvent(1, rec);
  app.Step();
  EXPECT_EQ(out, (Lines{"a:1:2", "a:1:2"}));

  out.clear();
  // Resetting inside the first delivery discards the queued value 6 and all registrations.
  a.extra = [&](int32_t, BrixEventParam*) { em->Reset(); };
  em->SendEvent(1, Int(5));
  em->SendEvent(1, Int(6));
  app.Step();
  EXPECT_EQ(out, (Lines{"a:1:5"}));
  EXPECT_FALSE(em->HasHandlers(1));
}

TEST(BrixEventManager, FailingHandlerIsLoggedAndNothingIsDeliveredTwice) {
  Lines out, logged;
  TestApp app;
  int id = Log::AddThreadedHandler([&](const std::string& m, const std::string&, LogLevel l) {
    if (l == LogLevel::Exception) logged.push_back(m);
  });
  auto* em = BrixEventManager::Inst();
  Listener a{&out, "a"}, b{&out, "b"};
  a.extra = [](int32_t, BrixEventParam* p) {
    if (static_cast<BrixIntEventParam*>(p)->value == 1) throw std::runtime_error("handler broke");
  };
  em->RegisterEvent(1, a.cb());
  em->RegisterEvent(1, b.cb());
  em->SendEvent(1, Int(1));
  em->SendEvent(1, Int(2));
  // The throw for value 1 stops neither b nor the second event. The extra frame would reveal an
  // event that was left in the queue and delivered again.
  app.Step(2);
  Log::RemoveHandler(id);
  EXPECT_EQ(out, (Lines{"a:1:1", "b:1:1", "a:1:2", "b:1:2"}));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("handler broke"), std::string::npos);
}

}  // namespace brix
