/*
 * Checks where the current language comes from and what setting it does. The first answer comes
 * from the stored preference or, without one, from the device, and a known language is then
 * cached; a set updates the cache, saves the preference and queues an event. Because the cache
 * outlives a test, the fixture empties it on both ends.
 */
#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "config/CurrentLanguage.h"
#include "core/BrixEventManager.h"
#include "engine/Prefs.h"
#include "engine/TestApp.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LanguageId;
using engine::LogLevel;

struct CurrentLanguageTest : ::testing::Test {
  engine::TestApp app;
  int changes = 0;
  BrixEventCallback counter{[this](int32_t, BrixEventParam*) { ++changes; }};

  CurrentLanguageTest() {
    CurrentLanguage::Forget();
    BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged, counter);
  }
  ~CurrentLanguageTest() override { CurrentLanguage::Forget(); }
  // What a restart sees: the preference file, no cache.
  void Restart() {
    // Dropping the cache alone would not do: the reload makes the next read depend on what was
    // really saved to the file.
    CurrentLanguage::Forget();
    engine::Prefs::Reload();
  }
};

TEST_F(CurrentLanguageTest, DeviceLanguageUntilAChoiceIsStored) {
  engine::device().systemLanguage = LanguageId::Japanese;
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::Japanese);
  CurrentLanguage::Set(LanguageId::English);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::English);
  Restart();
  EXPECT_EQ(static_cast<int>(CurrentLanguage::Get()), 10);
}

TEST_F(CurrentLanguageTest, TheStoreIsReadOnlyOnceALanguageIsKnown) {
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::English);
  // Korean goes into the store behind the cache's back; English stays the answer while it is
  // cached.
  engine::Prefs::SetInt(CurrentLanguage::kPrefKey, 23);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::English);
}

TEST_F(CurrentLanguageTest, AnUnknownDeviceLanguageIsAskedForAgainOnEveryCall) {
  // Unknown is not cached, so the 23 stored between the calls is found by the next one.
  engine::device().systemLanguage = LanguageId::Unknown;
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::Unknown);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::Unknown);
  engine::Prefs::SetInt(CurrentLanguage::kPrefKey, 23);
  EXPECT_EQ(CurrentLanguage::Get(), LanguageId::Korean);
}

TEST_F(CurrentLanguageTest, SettingStoresSavesAndSendsOneEvent) {
  LogLines log;
  CurrentLanguage::Set(static_cast<LanguageId>(40));
  EXPECT_EQ(changes, 0);  // queued, delivered on the next dispatch
  app.Step(2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Setting language to ChineseSimplified"));
  Restart();  // saved at once, not only at the end of the frame
  EXPECT_EQ(engine::Prefs::GetInt(CurrentLanguage::kPrefKey), 40);
}

TEST_F(CurrentLanguageTest, SettingTheCurrentLanguageOnlyLogs) {
  CurrentLanguage::Set(LanguageId::Korean);
  // Delivers the event of the first set, so that resetting the count leaves only what the second
  // set sends.
  app.Step();
  changes = 0;
  LogLines log;
  CurrentLanguage::Set(LanguageId::Korean);
  app.Step(2);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(
      log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Language Korean is already set, skipping."));
}

TEST_F(CurrentLanguageTest, AnyIntegerIsAcceptedAndNamedByNumber) {
  LogLines log;
  // 99 is no defined id, so the log shows the number in place of a name.
  CurrentLanguage::Set(static_cast<LanguageId>(99));
  EXPECT_EQ(static_cast<int>(CurrentLanguage::Get()), 99);
  EXPECT_TRUE(log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Setting language to 99"));
}

}  // namespace
}  // namespace brix
