/*
 * Feeds ad configurations to BrixAD and checks the agent's fields and the log lines that result.
 * The app key must reach the agent unchanged, yet appear in no log line, whether the configuration
 * is accepted or rejected. Each test makes its own TestApp before asking for the instance, and a
 * LogCapture placed just before Init records only that call's lines. The remaining tests cover the
 * state callback and the answers given when no ad kit is present.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/TestApp.h"
#include "platform/BrixAD.h"
#include "platform/NativeInterface.h"
#include "platform/iOS14AppTracking.h"
#include "support/LogLines.h"

using namespace brix;

namespace {

using LogCapture = testsupport::LogLines;

const std::string kKey = "s3cr3t-Key_42";

}  // namespace

TEST(BrixAD, InitTakesAllFourMembersAndLogsThreeLinesWithTheKeyMasked) {
  engine::TestApp app;
  struct Case {
    const char* what;
    std::string config, firstLine;
  };
  const std::string plain =
      R"({"AppId": "a100", "AppKey": ")" + kKey + R"(", "Debug": true, "PlacementId": "p7"})";
  const Case cases[] = {
      {"as written", plain,
       R"(Log: ZelAD jsonStr: {"AppId": "a100", "AppKey": "********", "Debug": true, "PlacementId": "p7"})"},
      // The key written with an escape cannot be found as written: the object's text stands in.
      {"escaped", R"({"AppId": "a100", "AppKey": "s3cr3t-Ke\u0079_42", "Debug": true, "PlacementId": "p7"})",
       R"(Log: ZelAD jsonStr: {"AppId":"a100","AppKey":"********","Debug":true,"PlacementId":"p7"})"},
      {"given twice",
       R"({"AppKey": "old-key", "AppId": "a100", "AppKey": ")" + kKey +
           R"(", "Debug": true, "PlacementId": "p7"})",
       R"(Log: ZelAD jsonStr: {"AppKey":"********","AppId":"a100","Debug":true,"PlacementId":"p7"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrixAD* ad = BrixAD::Inst();
    LogCapture log;
    ad->Init(c.config);
    EXPECT_EQ(ad->agent.AppId, "a100");
    EXPECT_EQ(ad->agent.AppKey, kKey);
    EXPECT_TRUE(ad->agent.IsDebug);
    EXPECT_EQ(ad->agent.PlacementId, "p7");
    ASSERT_EQ(log.Texts().size(), 3u);
    EXPECT_EQ(log.Texts()[0], c.firstLine);
    EXPECT_EQ(log.Texts()[2],
              "Log: ToponADAgent, AppId: a100, AppKey: ********, PlacementId: p7, IsDebug: True");
    // Checking for the mask as well as for the missing keys rules out a line that passes by
    // leaving the key out altogether.
    for (const std::string& line : log.Texts()) {
      EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
      EXPECT_EQ(line.find("old-key"), std::string::npos) << line;
      EXPECT_NE(line.find("********"), std::string::npos) << line;
    }
  }
  LogCapture log;
  BrixAD::Inst()->Init(plain);
  EXPECT_EQ(log.Texts()[1], R"(Log: {"AppId":"a100","AppKey":"********","Debug":true,"PlacementId":"p7"})");
}

TEST(BrixAD, ConfigurationOutsideTheFormatLeavesTheAgentAsItWas) {
  engine::TestApp app;
  BrixAD* ad = BrixAD::Inst();
  // Sets known values first. The rejected configurations use a2 and p2, so even a partly applied
  // one would show in the fields.
  ad->Init(R"({"AppId": "a1", "AppKey": "k1", "Debug": false, "PlacementId": "p1"})");
  // In order: no JSON, an array instead of an object, Debug missing, Debug as a string, the key as
  // a number, and the key missing. One bad member must reject the whole configuration.
  const std::string cases[] = {
      "not json " + kKey,
      "[\"" + kKey + "\"]",
      R"({"AppId": "a2", "AppKey": ")" + kKey + R"(", "PlacementId": "p2"})",
      R"({"AppId": "a2", "AppKey": ")" + kKey + R"(", "Debug": "yes", "PlacementId": "p2"})",
      R"({"AppId": "a2", "AppKey": 12345678, "Debug": true, "PlacementId": "p2"})",
      R"({"AppId": "a2", "Debug": true, "PlacementId": "p2"})",
  };
  for (const std::string& config : cases) {
    SCOPED_TRACE(config);
    LogCapture log;
    ad->Init(config);
    EXPECT_EQ(ad->agent.AppId, "a1");
    EXPECT_EQ(ad->agent.AppKey, "k1");
    EXPECT_FALSE(ad->agent.IsDebug);
    EXPECT_EQ(ad->agent.PlacementId, "p1");
    ASSERT_FALSE(log.Texts().empty());
    // The error must be the last line; others may precede it. rfind from position 0 compares only
    // the start of the line.
    EXPECT_EQ(log.Texts().back().rfind("Error: ZelAD: the ad configuration", 0), 0u) << log.Texts().back();
    for (const std::string& line : log.Texts()) {
      EXPECT_EQ(line.find(kKey), std::string::npos) << line;
      // A key of the wrong type is still a key, so its digits must not be logged either.
      EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
    }
  }
}

TEST(BrixAD, StateCallbackReceivesEventsWhenSet) {
  engine::TestApp app;
  BrixAD* ad = BrixAD::Inst();
  ad->OnStateCallback(7);  // none set: nothing happens
  std::vector<int32_t> got;
  ad->StateCallback = [&](int32_t s) { got.push_back(s); };
  // The enumerator arrives as the plain integer 7. The earlier call with 7 had no receiver and is
  // not delivered later, so got holds one entry.
  ad->OnStateCallback(int32_t(EnZelADState::OnCompleted));
  EXPECT_EQ(got, std::vector<int32_t>{7});
}

TEST(BrixAD, WithoutAnAdKitNothingLoadsOrShowsAndDeviceAnswersAreNo) {
  engine::TestApp app;
  BrixAD* ad = BrixAD::Inst();
  EXPECT_EQ(BrixAD::MainThreadId, BrixAD::CurrentManagedThreadId());
  int32_t other = 0;
  // The join comes before other is read, so the value is complete and the two threads do not race
  // on it.
  std::thread([&] { other = BrixAD::CurrentManagedThreadId(); }).join();
  EXPECT_NE(other, BrixAD::MainThreadId);

  ad->Init(R"({"AppId": "a", "AppKey": "k", "Debug": false, "PlacementId": "p"})");
  ad->LoadRewardAd();
  ad->ShowRewardAd();
  EXPECT_FALSE(ad->IsRewardAdReady());
  EXPECT_FALSE(ad->IsInited());
  EXPECT_FALSE(iOS14AppTracking::IsAllowAppTracking());
  iOS14AppTracking::ShowAppTracking();
  EXPECT_FALSE(NativeInterface::IsNotchScreen());
}
