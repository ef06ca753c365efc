#pragma once
#include <cstdint>

namespace brix {

// The shell's event ids. Any integer is accepted by the event manager.
struct EventID {
  static constexpr int32_t OnFreeModeCountChanged = 1001;
  static constexpr int32_t Event_OnActionStart = 1002;
  static constexpr int32_t Event_OnActionEnd = 1003;
  static constexpr int32_t Event_OnVersionState = 1004;
  static constexpr int32_t Event_OnUpdateProgress = 1005;
  static constexpr int32_t Event_OnUpdateEnd = 1006;
  static constexpr int32_t Event_OnVersionMsgBox = 1007;
  static constexpr int32_t Event_OnLanguageChanged = 1008;
  static constexpr int32_t Event_AskForUpdate = 1009;
};

}  // namespace brix
