#include "platform/TakuADAgent.h"

#include "core/JsonDetail.h"
#include "engine/Log.h"

namespace brix {

namespace {

// A fixed run, so the log does not tell the key's length either.
constexpr const char* kMasked = "********";

const json::Value& Member(const json::Value& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw JsonError(std::string("the member \"") + key + "\" is missing");
  return *it;
}

std::string StringMember(const json::Value& obj, const char* key) {
  const json::Value& v = Member(obj, key);
  if (!v.is_string()) throw JsonError(std::string("the member \"") + key + "\" must be a string");
  return v.get<std::string>();
}

}  // namespace

std::string JsonTraits<TakuADConfig>::Write(const TakuADConfig& c) {
  return json::Value{
      {"AppId", c.AppId}, {"AppKey", c.AppKey}, {"Debug", c.Debug}, {"PlacementId", c.PlacementId}}
      .dump();
}

TakuADConfig JsonTraits<TakuADConfig>::Read(std::string_view text) {
  // Parse errors are reported by position only: the parser's own message can quote the text.
  const json::Value obj = json::Value::parse(text, nullptr, /*allow_exceptions=*/false);
  if (obj.is_discarded()) throw JsonError("the text is not valid JSON");
  if (!obj.is_object()) throw JsonError("the text is not a JSON object");
  TakuADConfig c;
  c.AppId = StringMember(obj, "AppId");
  c.AppKey = StringMember(obj, "AppKey");
  const json::Value& debug = Member(obj, "Debug");
  if (!debug.is_boolean()) throw JsonError("the member \"Debug\" must be a boolean");
  c.Debug = debug.get<bool>();
  c.PlacementId = StringMember(obj, "PlacementId");
  return c;
}

std::string TakuADAgent::MaskedKey(const std::string& appKey) { return appKey.empty() ? "" : kMasked; }

void TakuADAgent::Init(const TakuADConfig& config) {
  AppId = config.AppId;
  AppKey = config.AppKey;
  PlacementId = config.PlacementId;
  IsDebug = config.Debug;
  engine::Log::InfoF("ToponADAgent, AppId: {0}, AppKey: {1}, PlacementId: {2}, IsDebug: {3}", AppId,
                     MaskedKey(AppKey), PlacementId, IsDebug);
  // With the kit: start it with these settings here; its start report sets BrixAD::inited.
}

// With the kit: preload every placement of autoPlacementIdList.
void TakuADAgent::addAutoLoadAdPlacementID() {}

// With the kit: whether a rewarded video of PlacementId is loaded.
bool TakuADAgent::IsRewardAdReady() const { return false; }

// With the kit: show the rewarded video of PlacementId.
void TakuADAgent::ShowRewardAd() {}

}  // namespace brix
