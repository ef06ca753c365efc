/*
 * Tests the application configuration that AppConfig::Inst() loads from a built-in JSON resource
 * chosen by the runtime platform, or supplies as a DevAppConfig on the Windows and OSX editors.
 * Fixture tests prepare resource files and the device platform, then ask for the instance. Both
 * the instance and the loaded resources are cached, so AppConfig::Reset and Resources::Clear have
 * to come before a changed platform or file can show. Two tests without the fixture check the
 * channel and version helpers on objects made directly, and the last one writes a configuration
 * and loads it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/AppConfig.h"
#include "core/DevAppConfig.h"
#include "core/DevAppConfigSettings.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "engine/assets/Resources.h"

using namespace engine;

namespace brix {
namespace {
// The instance is static and would carry over into the next test, so it is dropped on both sides.
// As a member, app is built before the constructor body runs and destroyed after the destructor
// body, so both calls to Reset happen while it exists.
class AppConfigTest : public testing::Test {
 protected:
  AppConfigTest() { AppConfig::Reset(); }
  ~AppConfigTest() override { AppConfig::Reset(); }
  void PutResource(const std::string& file, const std::string& text) {
    WriteFileAtomic(app.packagePath() + "/Resources/" + file, text);
    Resources::Clear();  // built-in resources are cached once loaded
  }
  TestApp app;
};

// IsChinese contradicts Lang here, so a load that took the flag from the file would be noticed.
// The member "Unknown" must be passed over without an error.
constexpr const char* kAndroid = R"({"BundleName":"com.example.gull","ChannelName":"GooglePlay",
  "ProductName":"Gull Run","CustomKey":"55555","Lang":"zh","VERSION":"1.24.05111613",
  "GameIdentifier":"Gullrun","NativePrivacy":true,"NameAuthentication":false,
  "ResRemoteUrl":"https://cdn.example.com","Region":"CN","AllowOfflineStart":true,"IsChinese":false,"Unknown":[1,2]})";
}  // namespace

TEST_F(AppConfigTest, LoadsTheBuiltInConfigurationOfTheRuntimePlatform) {
  // Both files are present, so the channel name shows which one was read. No platform is set
  // before the first load, which relies on TestApp starting as Android.
  PutResource("AndroidAppConfig.json", kAndroid);
  PutResource("iOSAppConfig.json", R"({"ChannelName":"AppStore","Lang":"en"})");
  int logged = 0;
  // Has to be in place before the first Inst(), which logs the text as it loads, and is removed
  // afterwards because it refers to a local variable.
  int id = Log::AddMainThreadHandler(
      [&](const std::string& m, const std::string&, LogLevel) { logged += m == kAndroid; });

  AppConfig* c = AppConfig::Inst();
  Log::RemoveHandler(id);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(AppConfig::Inst(), c);  // loaded once
  EXPECT_EQ(logged, 1);             // the whole text
  EXPECT_EQ(c->BundleName, "com.example.gull");
  EXPECT_EQ(c->ChannelName, "GooglePlay");
  EXPECT_EQ(c->ProductName, "Gull Run");
  EXPECT_EQ(c->CustomKey, "55555");
  EXPECT_EQ(c->VERSION, "1.24.05111613");
  EXPECT_EQ(c->GameIdentifier, "Gullrun");
  EXPECT_TRUE(c->NativePrivacy);
  EXPECT_FALSE(c->NameAuthentication);
  EXPECT_EQ(c->ResRemoteUrl, "https://cdn.example.com");
  EXPECT_EQ(c->Region, "CN");
  EXPECT_TRUE(c->AllowOfflineStart);
  EXPECT_TRUE(c->IsChinese());  // recomputed, not read
  EXPECT_EQ(dynamic_cast<DevAppConfig*>(c), nullptr);

  // Without this, Inst() would go on returning the Android instance after the platform changes.
  AppConfig::Reset();
  device().platform = RuntimePlatform::IPhonePlayer;
  ASSERT_NE(AppConfig::Inst(), nullptr);
  EXPECT_EQ(AppConfig::Inst()->ChannelName, "AppStore");
  EXPECT_FALSE(AppConfig::Inst()->IsChinese());
  EXPECT_FALSE(AppConfig::Inst()->AllowOfflineStart);  // off unless the file says so
}

TEST_F(AppConfigTest, EditorGetsTheDevelopmentConfiguration) {
  // No resource is written in this test: the values come with DevAppConfig, three of them from the
  // BRIX_DEV_ settings.
  for (auto p : {RuntimePlatform::WindowsEditor, RuntimePlatform::OSXEditor}) {
    AppConfig::Reset();
    device().platform = p;
    AppConfig* c = AppConfig::Inst();
    ASSERT_NE(dynamic_cast<DevAppConfig*>(c), nullptr) << PlatformName(p);
    EXPECT_EQ(c->ChannelName, "Development");
    EXPECT_EQ(c->VERSION, "1.24.05111613");
    EXPECT_EQ(c->GameIdentifier, "Gullrun");
    EXPECT_EQ(c->ProductName, BRIX_DEV_PRODUCT_NAME);
    EXPECT_EQ(c->CustomKey, BRIX_DEV_CUSTOM_KEY);
    EXPECT_EQ(c->ResRemoteUrl, BRIX_DEV_RES_REMOTE_URL);
    EXPECT_EQ(c->Region, "CN");
    EXPECT_EQ(c->BundleName, std::nullopt);
    EXPECT_TRUE(c->IsChinese());
    EXPECT_TRUE(c->IsDevelopmentChannel());
    EXPECT_EQ(c->GetMajorVersion(), 1);
    EXPECT_EQ(c->GetMinorVersion(), 24);
  }
}

TEST_F(AppConfigTest, NoConfigurationGivesNoneAndIsTriedAgain) {
  PutResource("iOSAppConfig.json", kAndroid);
  // Android finds nothing because only the iOS file exists. It has to stay last in the list, since
  // the load after the loop runs on the platform left set here.
  for (auto p : {RuntimePlatform::LinuxPlayer, RuntimePlatform::LinuxEditor, RuntimePlatform::Android}) {
    device().platform = p;
    EXPECT_EQ(AppConfig::Inst(), nullptr) << PlatformName(p);
  }
  // No Reset is needed before the next Inst(), because a load that found nothing is not
  // remembered.
  PutResource("AndroidAppConfig.json", R"({"VERSION":"3.1"})");
  ASSERT_NE(AppConfig::Inst(), nullptr);
  EXPECT_EQ(AppConfig::Inst()->GetMajorVersion(), 3);
}

TEST_F(AppConfigTest, MissingKeysStayNoneAndBadTextsThrow) {
  PutResource("AndroidAppConfig.json", R"({"Lang":"en","ChannelName":null})");
  AppConfig* c = AppConfig::Inst();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GameIdentifier, std::nullopt);
  // A null in the file counts the same as a missing key.
  EXPECT_EQ(c->ChannelName, std::nullopt);
  EXPECT_FALSE(c->NativePrivacy);
  EXPECT_FALSE(c->IsDevelopmentChannel());

  // In turn: text that breaks off, an array in place of the object, a string for a boolean and a
  // number for a string.
  for (const char* bad : {"{\"Lang\":", "[1,2]", R"({"NativePrivacy":"yes"})", R"({"VERSION":1.2})"}) {
    // The good instance from above would otherwise be returned without the bad text being read.
    AppConfig::Reset();
    PutResource("AndroidAppConfig.json", bad);
    EXPECT_THROW(AppConfig::Inst(), JsonError) << bad;
  }
  PutResource("AndroidAppConfig.json", R"({"Lang":"zh"})");
  ASSERT_NE(AppConfig::Inst(), nullptr);  // the failed load left nothing behind
  EXPECT_TRUE(AppConfig::Inst()->IsChinese());
}

TEST_F(AppConfigTest, ChineseOnlyForExactlyZh) {
  // Lang is compared whole and with its case. The last text has no Lang, and its IsChinese member
  // alone changes nothing.
  const std::pair<const char*, bool> cases[] = {
      {R"({"Lang":"zh"})", true},       {R"({"Lang":"ZH"})", false},      {R"({"Lang":"zh-CN"})", false},
      {R"({"Lang":"zh_Hans"})", false}, {R"({"IsChinese":true})", false},
  };
  for (const auto& [text, chinese] : cases) {
    AppConfig::Reset();
    PutResource("AndroidAppConfig.json", text);
    ASSERT_NE(AppConfig::Inst(), nullptr);
    EXPECT_EQ(AppConfig::Inst()->IsChinese(), chinese) << text;
  }
}

TEST(AppConfig, DevelopmentChannels) {
  // Only the two exact spellings count, and a missing channel is not a development one.
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"Development", true},     {"iOSDevelopment", true}, {"development", false},
      {"IOSDevelopment", false}, {"TapTapReview", false},  {std::nullopt, false},
  };
  for (const auto& [channel, dev] : cases) {
    AppConfig c;
    c.ChannelName = channel;
    EXPECT_EQ(c.IsDevelopmentChannel(), dev) << channel.value_or("none");
  }
}

TEST(AppConfig, VersionParts) {
  struct Case {
    std::optional<std::string> version;
    std::optional<int> major, minor;  // nullopt: throws
  };
  // Each part is parsed by itself, so one may throw while the other gives a number: "a.1" has no
  // major part but minor 1. A sign and leading zeros are accepted, so "10.05" gives 10 and 5, but
  // a space is not. 2147483648 is one above the largest 32-bit int and throws.
  const Case cases[] = {
      {"1.24.05111613", 1, 24},
      {"2.3", 2, 3},
      {"2", 2, std::nullopt},
      {"10.05", 10, 5},
      {"-1.+7", -1, 7},
      {"1..2", 1, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"a.1", std::nullopt, 1},
      {"1.2b", 1, std::nullopt},
      {"2147483648.0", std::nullopt, 0},
      {" 1.2", std::nullopt, 2},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    AppConfig cfg;
    cfg.VERSION = c.version;
    const std::string label = c.version.value_or("none");
    if (c.major)
      EXPECT_EQ(cfg.GetMajorVersion(), *c.major) << label;
    else
      EXPECT_THROW(cfg.GetMajorVersion(), AppConfigError) << label;
    if (c.minor)
      EXPECT_EQ(cfg.GetMinorVersion(), *c.minor) << label;
    else
      EXPECT_THROW(cfg.GetMinorVersion(), AppConfigError) << label;
  }
}

TEST_F(AppConfigTest, WriteConfigThenLoadGivesTheSameValues) {
  device().platform = RuntimePlatform::WindowsEditor;
  AppConfig* dev = AppConfig::Inst();
  // Changed after the instance was made, so the file must show the object's present state.
  dev->NameAuthentication = true;
  dev->WriteConfig(AppConfig::ANDROID_FILE_NAME);

  const std::string bytes = ReadFileText(app.packagePath() + "/Resources/AndroidAppConfig.json");
  // The file begins with the UTF-8 byte order mark, which the loader must accept because the same
  // file is loaded below. A field without a value is written as null, and IsChinese is written
  // although loading recomputes it.
  EXPECT_EQ(bytes,
            std::string("\xEF\xBB\xBF") +
                R"({"BundleName":null,"ChannelName":"Development","ProductName":")" + BRIX_DEV_PRODUCT_NAME +
                R"(","CustomKey":")" + BRIX_DEV_CUSTOM_KEY +
                R"(","Lang":"zh","VERSION":"1.24.05111613","GameIdentifier":"Gullrun","NativePrivacy":false,)"
                R"("NameAuthentication":true,"ResRemoteUrl":")" +
                BRIX_DEV_RES_REMOTE_URL + R"(","Region":"CN","AllowOfflineStart":false,"IsChinese":true})");

  // Copied because dev points to the instance that Reset is about to drop; the copy holds just the
  // AppConfig part of it.
  const AppConfig written = *dev;
  AppConfig::Reset();
  Resources::Clear();
  device().platform = RuntimePlatform::Android;
  AppConfig* loaded = AppConfig::Inst();
  ASSERT_NE(loaded, nullptr);
  // Comparing the written texts covers all the written fields at once.
  EXPECT_EQ(JsonTraits<AppConfig>::Write(*loaded), JsonTraits<AppConfig>::Write(written));
  EXPECT_EQ(loaded->BundleName, std::nullopt);
  EXPECT_TRUE(loaded->NameAuthentication);

  loaded->ChannelName = "x";
  loaded->WriteConfig(AppConfig::ANDROID_FILE_NAME);  // replaces the file
  EXPECT_THAT(ReadFileText(app.packagePath() + "/Resources/AndroidAppConfig.json"),
              testing::HasSubstr(R"("ChannelName":"x")"));
}

}  // namespace brix
