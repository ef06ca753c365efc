/*
 * Checks the life of a BrixSingleton: Inst() finds or creates the instance, names its scene object
 * after the type, keeps it across scene loads and initialises it once. GetInstance() only looks
 * and creates nothing, so the tests use it to see whether an instance exists. The counters are
 * static and outlast each TestApp, so every test sets its counter to zero first.
 */
#include <gtest/gtest.h>

#include "core/BrixSingleton.h"
#include "engine/TestApp.h"

using namespace engine;

namespace brix {
namespace {
struct Counter : BrixSingleton<Counter> {
  static inline int inits = 0;
  void InitOnCreate() override { ++inits; }
};
struct Failing : BrixSingleton<Failing> {
  static inline int tries = 0;
  void InitOnCreate() override {
    ++tries;
    throw std::runtime_error("cannot set up");
  }
};
}  // namespace

TEST(BrixSingleton, CreatesOneNamedSurvivingObjectAndInitialisesOnce) {
  TestApp app;
  Counter::inits = 0;
  EXPECT_EQ(Counter::GetInstance(), nullptr);
  EXPECT_TRUE(App::Current().activeScene().roots().empty());
  Counter* c = Counter::Inst();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Counter::Inst(), c);
  EXPECT_EQ(Counter::GetInstance(), c);
  EXPECT_EQ(Counter::inits, 1);
  EXPECT_EQ(c->sceneObject()->name(), "Counter");
  EXPECT_TRUE(c->sceneObject()->survivesSceneLoad());
  EXPECT_EQ(App::Current().persistentScene().roots().size(), 1u);
}

TEST(BrixSingleton, BehaviourAlreadyInASceneBecomesTheInstance) {
  TestApp app;
  Counter::inits = 0;
  auto* holder = SceneObject::Create("Holder");
  Counter* first = holder->AddComponent<Counter>();
  EXPECT_EQ(Counter::Inst(), first);
  EXPECT_EQ(holder->name(), "Counter");
  EXPECT_TRUE(holder->survivesSceneLoad());
  EXPECT_EQ(Counter::inits, 1);

  // A later behaviour of the same type is left as it is: not renamed, not kept across scenes, not
  // initialised. The frame below is needed because destruction only takes effect when the app
  // steps.
  auto* other = SceneObject::Create("Other");
  Counter* newcomer = other->AddComponent<Counter>();
  EXPECT_EQ(Counter::Inst(), first);
  EXPECT_EQ(other->name(), "Other");
  EXPECT_FALSE(other->survivesSceneLoad());
  EXPECT_EQ(Counter::inits, 1);
  app.Step();
  EXPECT_FALSE(newcomer->IsDestroyed());
}

TEST(BrixSingleton, FreshInstanceAfterTheObjectIsDestroyed) {
  TestApp app;
  Counter::inits = 0;
  Counter* first = Counter::Inst();
  App::Current().Destroy(first->sceneObject());
  app.Step();
  EXPECT_EQ(Counter::GetInstance(), nullptr);
  Counter* second = Counter::Inst();
  EXPECT_NE(second, nullptr);
  // A count of 2 shows that the replacement was set up anew.
  EXPECT_EQ(Counter::inits, 2);
}

// The instance is already recorded when InitOnCreate throws. The next Inst() therefore returns
// that object without running the set-up again, and callers get one whose initialisation did not
// finish.
TEST(BrixSingleton, SetUpFailureReachesTheCallerAndIsNotRetried) {
  TestApp app;
  Failing::tries = 0;
  EXPECT_THROW(Failing::Inst(), std::runtime_error);
  EXPECT_NE(Failing::GetInstance(), nullptr);
  EXPECT_NO_THROW(Failing::Inst());
  EXPECT_EQ(Failing::tries, 1);
}

}  // namespace brix
