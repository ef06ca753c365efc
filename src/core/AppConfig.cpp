#include "core/AppConfig.h"

#include <charconv>
#include <vector>

#include "core/DevAppConfig.h"
#include "core/JsonDetail.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TextAsset.h"

namespace brix {
namespace {
// A missing or null member leaves `out` untouched, which in a fresh AppConfig means none. An empty
// string is kept as a value, distinct from none.
void GetText(const json::Value& obj, const char* key, std::optional<std::string>& out) {
  std::string v;
  if (auto it = obj.find(key); it == obj.end() || it->is_null()) return;
  json::Get(obj, key, v);
  out = std::move(v);
}

json::Value Text(const std::optional<std::string>& v) { return v ? json::Value(*v) : json::Value(nullptr); }

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty string gives one empty part.
// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}
}  // namespace

std::string JsonTraits<AppConfig>::Write(const AppConfig& c) {
  json::Value o = json::Value::object();
  o["BundleName"] = Text(c.BundleName);
  o["ChannelName"] = Text(c.ChannelName);
  o["ProductName"] = Text(c.ProductName);
  o["CustomKey"] = Text(c.CustomKey);
  o["Lang"] = Text(c.Lang);
  o["VERSION"] = Text(c.VERSION);
  o["GameIdentifier"] = Text(c.GameIdentifier);
  o["NativePrivacy"] = c.NativePrivacy;
  o["NameAuthentication"] = c.NameAuthentication;
  o["ResRemoteUrl"] = Text(c.ResRemoteUrl);
  o["Region"] = Text(c.Region);
  o["AllowOfflineStart"] = c.AllowOfflineStart;
  o["IsChinese"] = c.isChinese_;
  return o.dump();
}

AppConfig JsonTraits<AppConfig>::Read(std::string_view text) {
  json::Value o = json::Parse(text);
  if (!o.is_object()) throw JsonError("an app configuration must be a JSON object");
  AppConfig c;
  GetText(o, "BundleName", c.BundleName);
  GetText(o, "ChannelName", c.ChannelName);
  GetText(o, "ProductName", c.ProductName);
  GetText(o, "CustomKey", c.CustomKey);
  GetText(o, "Lang", c.Lang);
  GetText(o, "VERSION", c.VERSION);
  GetText(o, "GameIdentifier", c.GameIdentifier);
  json::Get(o, "NativePrivacy", c.NativePrivacy);
  json::Get(o, "NameAuthentication", c.NameAuthentication);
  GetText(o, "ResRemoteUrl", c.ResRemoteUrl);
  GetText(o, "Region", c.Region);
  json::Get(o, "AllowOfflineStart", c.AllowOfflineStart);
  // IsChinese in the text has no effect: it follows Lang.
  return c;
}

AppConfig* AppConfig::Inst() {
  // A failed load leaves _inst null, which is why the next call tries again.
  if (!_inst) _inst = LoadConfig();
  return _inst.get();
}

std::shared_ptr<AppConfig> AppConfig::SharedInst() {
  // Called for its effect: it loads the record if needed, so that the pointer returned below is
  // filled.
  Inst();
  return _inst;
}

// Drops only this class's share. Scripts that still hold the record from SharedInst keep the old
// one alive and do not see the next one.
void AppConfig::Reset() { _inst.reset(); }
void AppConfig::SetInst(std::unique_ptr<AppConfig> config) { _inst = std::move(config); }

void AppConfig::LogMissing() {
  const engine::RuntimePlatform platform = engine::device().platform;
  const char* file = platform == engine::RuntimePlatform::Android        ? ANDROID_FILE_NAME
                     : platform == engine::RuntimePlatform::IPhonePlayer ? iOS_FILE_NAME
                                                                         : nullptr;
  if (file)
    engine::Log::ErrorF(
        "no app configuration: the built-in resource 'Resources/{0}' is missing; the game cannot start",
        file);
  else
    engine::Log::ErrorF(
        "no app configuration for the platform {0} (only Android and iPhone builds carry one); the "
        "game cannot start",
        engine::PlatformName(platform));
}

std::unique_ptr<AppConfig> AppConfig::LoadConfig() {
  using engine::RuntimePlatform;
  const RuntimePlatform platform = engine::device().platform;
  std::unique_ptr<AppConfig> config;
  if (platform == RuntimePlatform::WindowsEditor || platform == RuntimePlatform::OSXEditor) {
    config = std::make_unique<DevAppConfig>();
  } else {
    const char* name = platform == RuntimePlatform::Android        ? ANDROID_FILE_LOAD_NAME
                       : platform == RuntimePlatform::IPhonePlayer ? iOS_File_LOAD_NAME
                                                                   : "";
    // The empty name stands for a platform that has no configuration resource.
    if (!*name) return nullptr;
    engine::Ref<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>(name);
    if (!asset) return nullptr;
    const std::string text(asset->text());
    engine::Log::Info(text);
    config = std::make_unique<AppConfig>(JsonTraits<AppConfig>::Read(text));
  }
  // Runs after both branches, so the editor's configuration gets the flag too. The match is exact:
  // none, "ZH" and "zh-CN" all give false. Changing Lang later does not update it.
  config->isChinese_ = config->Lang == "zh";
  return config;
}

// A ChannelName of none equals neither string, so it counts as not a development channel.
bool AppConfig::IsDevelopmentChannel() const {
  return ChannelName == "Development" || ChannelName == "iOSDevelopment";
}

// The index counts from 0, the message from 1. For VERSION "1.12.3" index 1 gives 12; for "5" the
// same index throws, naming part 2.
int AppConfig::VersionPart(size_t index) const {
  if (!VERSION) throw AppConfigError("VERSION is none");
  const auto parts = SplitDots(*VERSION);
  if (index >= parts.size())
    throw AppConfigError("VERSION '" + *VERSION + "' has no part " + std::to_string(index + 1));
  std::string_view p = parts[index];
  // std::from_chars takes no leading plus, so one is removed first: "+3" reads as 3, while "++3"
  // is refused below.
  std::string_view digits = p.starts_with('+') ? p.substr(1) : p;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole part must be consumed, so "2b" fails although it starts with a digit; "3000000000"
  // fails because it does not fit an int32.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || digits.starts_with("+"))
    throw AppConfigError("VERSION '" + *VERSION + "': part '" + std::string(p) + "' is not a decimal int32");
  return value;
}

int AppConfig::GetMajorVersion() const { return VersionPart(0); }
int AppConfig::GetMinorVersion() const { return VersionPart(1); }

// Saves the values the record holds now, including changes scripts have made to it since loading.
void AppConfig::WriteConfig(const std::string& name) const {
  const std::string path = engine::device().packagePath + "/Resources/" + name;
  engine::WriteFileAtomic(path, "\xEF\xBB\xBF" + JsonTraits<AppConfig>::Write(*this));
}

}  // namespace brix
