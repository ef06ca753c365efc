// The platform services as scripts see them, each as a global of its own name.
#include "platform/LuaExports.h"

#include "luabind/ExportClass.h"
#include "platform/BrixAD.h"
#include "platform/LoginAdapters.h"
#include "platform/TakuADAgent.h"

namespace brix {
namespace {

using luab::ExportClass;

// Exports the agent's class together with the ad service, because the service's agent property
// passes TakuADAgent objects to and from scripts. The agent's properties are bound as member
// pointers, so a script reads and writes the fields of the object it holds.
void RegisterAD(luab::State& s) {
  ExportClass<TakuADAgent>(s, "TakuADAgent", "The ad network's agent: its configuration.")
      .Property("AppId", &TakuADAgent::AppId, "The app's id at the ad network.")
      .Property("AppKey", &TakuADAgent::AppKey, "The app's key at the ad network.")
      .Property("PlacementId", &TakuADAgent::PlacementId, "The rewarded-video placement.")
      .Property("IsDebug", &TakuADAgent::IsDebug, "The kit's test mode.")
      .Property("autoPlacementIdList", &TakuADAgent::autoPlacementIdList, "Placement ids to preload.")
      .Method("addAutoLoadAdPlacementID", &TakuADAgent::addAutoLoadAdPlacementID, "Preloads (needs the kit).")
      .Method("IsRewardAdReady", &TakuADAgent::IsRewardAdReady, "Whether a rewarded video can be shown.")
      .Method("ShowRewardAd", &TakuADAgent::ShowRewardAd, "Shows it (needs the kit).");
  // The unary plus turns each captureless lambda into a plain function pointer. Inst goes through
  // such a function, so the service is looked up on each read instead of being fixed at
  // registration.
  ExportClass<BrixAD>(s, "BrixAD", "Rewarded ads.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixAD::Inst(); }, "The ad service.")
      .Method("Init", &BrixAD::Init, "Reads the ad configuration JSON: Init(json).")
      .Method("IsInited", &BrixAD::IsInited, "Whether Init succeeded.")
      .Method("LoadRewardAd", &BrixAD::LoadRewardAd, "Loads a rewarded ad.")
      .Method("IsRewardAdReady", &BrixAD::IsRewardAdReady, "Whether one is ready.")
      .Method("ShowRewardAd", &BrixAD::ShowRewardAd, "Shows it.")
      .Property("StateCallback", &BrixAD::StateCallback,
                "function(state): called with each ad state (EnZelADState).")
      .Property("MsgPopupCallback", &BrixAD::MsgPopupCallback,
                "function(message): called with a message for the scripts to show.")
      .Property(
          "agent",
          // Shares the service's ownership, so the agent lives as long as a script holds it.
          +[](BrixAD& ad) { return std::shared_ptr<TakuADAgent>(ad.shared_from_this(), &ad.agent); },
          +[](BrixAD& ad, std::shared_ptr<TakuADAgent> agent) {
            // The pointer is dereferenced next, so an empty one has to be refused before the copy.
            if (!agent) throw std::invalid_argument("BrixAD.agent cannot be nil");
            // Assigns into the service's own agent object instead of replacing it. Agents that
            // scripts got earlier from the getter therefore show the new values, while later
            // changes to the assigned object do not reach the service.
            ad.agent = *agent;
          },
          "The ad network agent (its fields read and write); writing one copies its configuration in.")
      .Property("inited", &BrixAD::inited, "The ad kit reported a successful start.")
      .Method("OnStateCallback", &BrixAD::OnStateCallback,
              "Passes an ad state on to StateCallback, if set: OnStateCallback(state).")
      .StaticProperty("MainThreadId", &BrixAD::MainThreadId, "The id of the thread that made the service.");
}

// Binds the addresses of the static strings, so scripts and C++ share one storage: an OpenID
// written by a script is the value that TapTap's callback() hands to ToAnti.
void RegisterLoginData(luab::State& s) {
  using G = GlobalLoginData;
  ExportClass<G>(s, "GlobalLoginData", "The signed-in account, filled and read by the scripts.")
      .StaticProperty("OpenID", &G::OpenID, "The platform's account id.")
      .StaticProperty("PlayerName", &G::PlayerName, "The player's name.")
      .StaticProperty("Avatar", &G::Avatar, "A picture address.")
      .StaticProperty("Platform", &G::Platform, "Which platform signed in.");
}

}  // namespace

// Stores only function pointers; the classes are exported when a registrar is called with a script
// state. TakuADAgent has no entry of its own, as it is exported by the one stored under BrixAD.
void AddPlatformLuaExports(luab::Registrars& out) {
  out["BrixAD"] = &RegisterAD;
  out["GlobalLoginData"] = &RegisterLoginData;
}

}  // namespace brix
