#pragma once
// The agent for the one ad network the game uses (a mediation service). The network's kit is not
// part of this build: where a platform build links the kit, its calls go into the methods below,
// the kit's listener reports ad events through BrixAD::OnStateCallback, and its start report sets
// BrixAD::inited. Without the kit nothing loads or shows and no ad is ever ready.
#include <string>
#include <vector>

#include "core/Json.h"

namespace brix {

// The ad configuration text: a JSON object with all four members. Reading throws JsonError naming
// the member that is missing or of the wrong type; the message never carries a member's value.
struct TakuADConfig {
  std::string AppId;
  std::string AppKey;
  bool Debug = false;
  std::string PlacementId;
};
BRIX_JSON_TRAITS(TakuADConfig);

class TakuADAgent {
 public:
  // The app key as log lines show it: never in clear.
  static std::string MaskedKey(const std::string& appKey);

  std::string AppId;
  std::string AppKey;
  std::string PlacementId;
  bool IsDebug = false;
  std::vector<std::string> autoPlacementIdList;  // placement ids to preload; the kit fills it

  // Takes the four settings and logs them, the app key masked.
  void Init(const TakuADConfig& config);
  void addAutoLoadAdPlacementID();
  bool IsRewardAdReady() const;
  void ShowRewardAd();
};

}  // namespace brix
