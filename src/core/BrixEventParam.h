/*
 * Gives event payloads one common base, so a single pointer type carries them through queueing and
 * delivery. A handler receives the plain base pointer, null when the sender passed no record, and
 * must cast it to reach the fields.
 */
#pragma once
// Parameter records of events. Queued events hold them by reference (shared), not by copy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brix {

struct BrixEventParam {
  // Makes the base polymorphic, so dynamic_cast can find a record's real type from a
  // BrixEventParam pointer.
  virtual ~BrixEventParam() = default;
};
using BrixEventParamPtr = std::shared_ptr<BrixEventParam>;

struct BrixIntEventParam : BrixEventParam {
  explicit BrixIntEventParam(int32_t _value) : value(_value) {}
  int32_t value;
};

struct ZelInt2EventParam : BrixEventParam {
  ZelInt2EventParam(int32_t _value1, int32_t _value2) : value1(_value1), value2(_value2) {}
  int32_t value1;
  int32_t value2;
};

struct OnVersionStateParam : BrixEventParam {
  std::string state;
};

struct OnUpdateProgressParam : BrixEventParam {
  int64_t totalUpdateSize = 0;
  int64_t nowUpdatedSize = 0;
};

struct OnVersionMsgBoxParam : BrixEventParam {
  std::string msg;
  std::string btnText;
  std::function<void()> callback;
};

struct OnAskForUpdateParam : BrixEventParam {
  int64_t totalByte = 0;
  std::function<void()> callback;
};

}  // namespace brix
