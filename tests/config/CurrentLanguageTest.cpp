#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "core/BrixEventManager.h"
#include "engine/Prefs.h"
#include "engine/TestApp.h"
#include "script/LuaInterface.h"

namespace brix {
namespace {

using configtest::LogLines;
using engine::LanguageId;
using engine::LogLevel;

struct CurrentLanguage : ::testing::Test {
  engine::TestApp app;
  int changes = 0;
  BrixEventCallback counter{[this](int32_t, BrixEventParam*) { ++changes; }};

  CurrentLanguage() {
    LuaInterface::ForgetCachedLanguage();
    BrixEventManager::Inst()->RegisterEvent(EventID::Event_OnLanguageChanged, counter);
  }
  ~CurrentLanguage() override { LuaInterface::ForgetCachedLanguage(); }
  // What a restart sees: the preference file, no cache.
  void Restart() {
    LuaInterface::ForgetCachedLanguage();
    engine::Prefs::Reload();
  }
};

TEST_F(CurrentLanguage, DeviceLanguageUntilAChoiceIsStored) {
  engine::device().systemLanguage = LanguageId::Japanese;
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::Japanese);
  LuaInterface::SetSystemLanguage(LanguageId::English);
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::English);
  Restart();
  EXPECT_EQ(LuaInterface::GetNumSystemLanguage(), 10);
}

TEST_F(CurrentLanguage, TheStoreIsReadOnlyOnceALanguageIsKnown) {
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::English);
  engine::Prefs::SetInt(LuaInterface::kLanguagePrefKey, 23);
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::English);
}

TEST_F(CurrentLanguage, AnUnknownDeviceLanguageIsAskedForAgainOnEveryCall) {
  engine::device().systemLanguage = LanguageId::Unknown;
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::Unknown);
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::Unknown);
  engine::Prefs::SetInt(LuaInterface::kLanguagePrefKey, 23);
  EXPECT_EQ(LuaInterface::GetSystemLanguage(), LanguageId::Korean);
}

TEST_F(CurrentLanguage, SettingStoresSavesAndSendsOneEvent) {
  LogLines log;
  LuaInterface::SetNumSystemLanguage(40);
  EXPECT_EQ(changes, 0);  // queued, delivered on the next dispatch
  app.Step(2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Setting language to ChineseSimplified"));
  Restart();  // saved at once, not only at the end of the frame
  EXPECT_EQ(engine::Prefs::GetInt(LuaInterface::kLanguagePrefKey), 40);
}

TEST_F(CurrentLanguage, SettingTheCurrentLanguageOnlyLogs) {
  LuaInterface::SetSystemLanguage(LanguageId::Korean);
  app.Step();
  changes = 0;
  LogLines log;
  LuaInterface::SetSystemLanguage(LanguageId::Korean);
  app.Step(2);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(
      log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Language Korean is already set, skipping."));
}

TEST_F(CurrentLanguage, AnyIntegerIsAcceptedAndNamedByNumber) {
  LogLines log;
  LuaInterface::SetNumSystemLanguage(99);
  EXPECT_EQ(LuaInterface::GetNumSystemLanguage(), 99);
  EXPECT_TRUE(log.Has(LogLevel::Info, "LuaInterface: SetLanguage - Setting language to 99"));
}

}  // namespace
}  // namespace brix
