#include "platform/BrixAD.h"

#include <atomic>

#include "core/JsonDetail.h"
#include "engine/Log.h"

namespace brix {

namespace {

const char* const kAppKey = "AppKey";

// The configuration object as text, its app key masked whatever its type.
std::string MaskedObjectText(const json::Value& obj) {
  json::Value masked = obj;
  auto it = masked.find(kAppKey);
  if (it != masked.end() && !it->is_null())
    *it = TakuADAgent::MaskedKey(it->is_string() ? it->get<std::string>() : it->dump());
  return masked.dump();
}

size_t Count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The configuration text as written, with the app key's literal masked. When the key cannot be
// found there for certain (written with escapes, given twice, not a string), the object's text
// stands in for it.
std::string MaskedConfigText(std::string_view text, const json::Value& obj) {
  auto it = obj.find(kAppKey);
  if (it == obj.end() || it->is_null()) return std::string(text);
  if (!it->is_string() || Count(text, "\"AppKey\"") != 1) return MaskedObjectText(obj);
  const std::string key = it->get<std::string>();
  if (key.empty()) return std::string(text);
  const std::string literal = json::Value(key).dump();
  std::string out(text);
  const std::string replacement = "\"" + TakuADAgent::MaskedKey(key) + "\"";
  bool found = false;
  for (size_t at = out.find(literal); at != std::string::npos;
       at = out.find(literal, at + replacement.size())) {
    out.replace(at, literal.size(), replacement);
    found = true;
  }
  if (!found || out.find(key) != std::string::npos) return MaskedObjectText(obj);
  return out;
}

}  // namespace

int32_t BrixAD::CurrentManagedThreadId() {
  static std::atomic<int32_t> next{1};
  thread_local const int32_t id = next.fetch_add(1);
  return id;
}

void BrixAD::InitOnCreate() { MainThreadId = CurrentManagedThreadId(); }

void BrixAD::Init(std::string_view jsonStr) {
  // The text is logged only once the key in it can be masked.
  const json::Value obj = json::Value::parse(jsonStr, nullptr, /*allow_exceptions=*/false);
  if (obj.is_discarded() || !obj.is_object()) {
    engine::Log::Error("ZelAD: the ad configuration is not a JSON object; the ad agent is unchanged");
    return;
  }
  engine::Log::InfoF("ZelAD jsonStr: {0}", MaskedConfigText(jsonStr, obj));
  engine::Log::Info(MaskedObjectText(obj));
  TakuADConfig config;
  try {
    config = JsonTraits<TakuADConfig>::Read(jsonStr);
  } catch (const JsonError& e) {
    engine::Log::ErrorF("ZelAD: the ad configuration is not usable: {0}; the ad agent is unchanged",
                        e.what());
    return;
  }
  agent.Init(config);
}

void BrixAD::LoadRewardAd() { agent.addAutoLoadAdPlacementID(); }

bool BrixAD::IsRewardAdReady() const { return agent.IsRewardAdReady(); }

void BrixAD::ShowRewardAd() { agent.ShowRewardAd(); }

void BrixAD::OnStateCallback(int32_t state) {
  if (StateCallback) StateCallback(state);
}

}  // namespace brix
