// The application core's types as scripts see them, each as a global of its own name.
#include "core/LuaExports.h"

#include "core/AppConfig.h"
#include "core/BrixChain.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "luabind/ExportClass.h"

namespace brix {
namespace {

using luab::ExportClass;

void RegisterAppConfig(luab::State& s) {
  // Scripts get a copy of the record: reading AppConfig.Inst again sees the current values.
  ExportClass<AppConfig>(s, "AppConfig", "The app configuration compiled into the app.")
      .StaticProperty(
          "Inst",
          +[]() -> std::optional<AppConfig> {
            AppConfig* c = AppConfig::Inst();
            return c ? std::optional<AppConfig>(*c) : std::nullopt;
          },
          "The configuration, or nil when the platform has none.")
      .StaticProperty("ASSETS_VERSION", &AppConfig::ASSETS_VERSION,
                      "The content version the game started with.")
      .StaticProperty("FORCE_UPDATE", &AppConfig::FORCE_UPDATE, "The server asks for a new install.")
      .Property("BundleName", &AppConfig::BundleName, "Bundle name, or nil.")
      .Property("ChannelName", &AppConfig::ChannelName, "Channel, or nil.")
      .Property("ProductName", &AppConfig::ProductName, "Product name, or nil.")
      .Property("CustomKey", &AppConfig::CustomKey, "Custom key, or nil.")
      .Property("Lang", &AppConfig::Lang, "Language code, or nil.")
      .Property("VERSION", &AppConfig::VERSION, "App version, or nil.")
      .Property("GameIdentifier", &AppConfig::GameIdentifier, "Game identifier, or nil.")
      .Property("NativePrivacy", &AppConfig::NativePrivacy, "Native privacy dialog.")
      .Property("NameAuthentication", &AppConfig::NameAuthentication, "Real-name authentication.")
      .Property("ResRemoteUrl", &AppConfig::ResRemoteUrl, "Default content server, or nil.")
      .Property("Region", &AppConfig::Region, "Region, or nil.")
      .Method("IsChinese", &AppConfig::IsChinese, "Lang is \"zh\".")
      .Method("IsDevelopmentChannel", &AppConfig::IsDevelopmentChannel, "A development channel.")
      .Method("GetMajorVersion", &AppConfig::GetMajorVersion, "The first part of VERSION.")
      .Method("GetMinorVersion", &AppConfig::GetMinorVersion, "The second part of VERSION.");
}

void RegisterEventParam(luab::State& s) {
  if (luab::detail::FindClass<BrixEventParam>(s.L())) return;
  ExportClass<BrixEventParam>(s, "BrixEventParam", "Base of event parameter records.");
}

void RegisterIntEventParam(luab::State& s) {
  RegisterEventParam(s);
  ExportClass<BrixIntEventParam>(s, "BrixIntEventParam", "An event parameter holding one int.")
      .Base<BrixEventParam>()
      .Static(
          "new", +[](int v) { return std::make_shared<BrixIntEventParam>(v); }, "A record holding v.")
      .Property("value", &BrixIntEventParam::value, "The value.");
}

void RegisterEventManager(luab::State& s) {
  RegisterEventParam(s);
  ExportClass<BrixEventManager>(s, "BrixEventManager", "The per-frame event queue.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixEventManager::Inst(); }, "The event manager.")
      .Method("SendEvent",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEvent(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    m.SendEvent(id, std::move(p));
                  }),
              "Queues an event for the next dispatch.")
      .Method("SendEventNow",
              luab::Overload(
                  +[](BrixEventManager& m, int id) { m.SendEventNow(id); },
                  +[](BrixEventManager& m, int id, std::shared_ptr<BrixEventParam> p) {
                    m.SendEventNow(id, std::move(p));
                  }),
              "Delivers an event now.");
}

void RegisterChainExecutor(luab::State& s) {
  if (luab::detail::FindClass<BrixChainExecutor>(s.L())) return;
  ExportClass<BrixChainExecutor>(s, "BrixChainExecutor", "A step chain.")
      .Method("Then", &BrixChainExecutor::Then, "Appends a step (func, delay).")
      .Method("Start", &BrixChainExecutor::Start, "Runs the chain.")
      .Method("Stop", &BrixChainExecutor::Stop, "No further step runs.")
      .Method("IsEnd", &BrixChainExecutor::IsEnd, "Whether the chain has ended.");
}

void RegisterChain(luab::State& s) {
  RegisterChainExecutor(s);
  ExportClass<BrixChain>(s, "BrixChain", "Runs step chains.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixChain::Inst(); }, "The chain host.")
      .Method("Execute", &BrixChain::Execute, "A new chain whose first step is (func, delay); not started.");
}

void RegisterUtils(luab::State& s) {
  ExportClass<BrixUtils>(s, "BrixUtils", "Platform tests, time stamps and helpers.")
      .Static("IsiOS", &BrixUtils::IsiOS, "Runs on iOS.")
      .Static("IsAndroid", &BrixUtils::IsAndroid, "Runs on Android.")
      .Static("IsEditor", &BrixUtils::IsEditor, "Runs in the editor.")
      .Static("IsChineseRegion", &BrixUtils::IsChineseRegion, "The configured region is China.")
      .Static("GetNowTimestamp", &BrixUtils::GetNowTimestamp, "Seconds since the shell's epoch.")
      .Static("GetNowTimestamp13", &BrixUtils::GetNowTimestamp13, "Milliseconds since the shell's epoch.")
      .Static("GetAndroidSha1", &BrixUtils::GetAndroidSha1, "The app's signing SHA-1.")
      .Static("LoadScene", &BrixUtils::LoadScene, "Replaces the scene at the end of the frame.")
      .Static("SaveStrDataToLocal", &BrixUtils::SaveStrDataToLocal, "Stores a text preference.")
      .Static("LoadStrDataFromLocal", &BrixUtils::LoadStrDataFromLocal, "A text preference.")
      .Static(
          "GetContentLength", +[](const std::string& t) { return BrixUtils::GetContentLength(t); },
          "The display length of a text.")
      .Static("Keep2Decimal", &BrixUtils::Keep2Decimal, "The value with two decimals.")
      .Static("GetMD5HashFromFile", &BrixUtils::GetMD5HashFromFile, "The MD5 of a file.");
}

}  // namespace

void AddCoreLuaExports(luab::Registrars& out) {
  out["AppConfig"] = &RegisterAppConfig;
  out["BrixEventParam"] = &RegisterEventParam;
  out["BrixIntEventParam"] = &RegisterIntEventParam;
  out["BrixEventManager"] = &RegisterEventManager;
  out["BrixChain"] = &RegisterChain;
  out["BrixChainExecutor"] = &RegisterChainExecutor;
  out["BrixUtils"] = &RegisterUtils;
}

}  // namespace brix
