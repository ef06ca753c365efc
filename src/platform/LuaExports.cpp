// The platform services as scripts see them, each as a global of its own name.
#include "platform/LuaExports.h"

#include "luabind/ExportClass.h"
#include "platform/BrixAD.h"

namespace brix {
namespace {

using luab::ExportClass;

void RegisterAD(luab::State& s) {
  ExportClass<BrixAD>(s, "BrixAD", "Rewarded ads.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixAD::Inst(); }, "The ad service.")
      .Method("Init", &BrixAD::Init, "Reads the ad configuration JSON.")
      .Method("IsInited", &BrixAD::IsInited, "Whether Init succeeded.")
      .Method("LoadRewardAd", &BrixAD::LoadRewardAd, "Loads a rewarded ad.")
      .Method("IsRewardAdReady", &BrixAD::IsRewardAdReady, "Whether one is ready.")
      .Method("ShowRewardAd", &BrixAD::ShowRewardAd, "Shows it.")
      .Property("StateCallback", &BrixAD::StateCallback, "Called with each ad state.");
}

}  // namespace

void AddPlatformLuaExports(luab::Registrars& out) { out["BrixAD"] = &RegisterAD; }

}  // namespace brix
