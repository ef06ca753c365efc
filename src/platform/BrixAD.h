#pragma once
// Rewarded video ads for the scripts. Reads the ad network's configuration, hands it to the
// network's agent and passes ad life-cycle events (EnZelADState values) on to the scripts.
// Without the network's kit (see TakuADAgent) ads never load, show or become ready, and
// `inited` stays false. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/BrixSingleton.h"
#include "platform/EnZelADState.h"
#include "platform/TakuADAgent.h"

namespace brix {

class BrixAD : public BrixSingleton<BrixAD> {
 public:
  // The id of the thread that created the singleton (ids are small numbers given to threads in
  // the order they first ask for one).
  static inline int32_t MainThreadId = 0;
  static int32_t CurrentManagedThreadId();

  std::function<void(int32_t state)> StateCallback;
  std::function<void(const std::string& message)> MsgPopupCallback;
  TakuADAgent agent;
  // Set when the ad kit reports a successful start (hides the singleton base's own flag).
  bool inited = false;

  // Reads the ad configuration ({"AppId", "AppKey", "Debug", "PlacementId"}) and starts the
  // agent. Every log line shows the app key masked. A text that is not a JSON object with the four
  // members gets an error line and leaves the agent as it was.
  void Init(std::string_view jsonStr);
  bool IsInited() const { return inited; }
  void LoadRewardAd();
  bool IsRewardAdReady() const;
  void ShowRewardAd();
  // The kit's listener calls this for each ad event; scripts may call it too.
  void OnStateCallback(int32_t state);

 protected:
  void InitOnCreate() override;
};

}  // namespace brix
