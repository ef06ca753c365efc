#pragma once
// The per-frame event queue: senders post an id and an optional record; once a frame every
// queued event goes, in sending order, to the handlers registered for its id.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "core/BrixEventParam.h"
#include "core/BrixSingleton.h"
#include "core/EventID.h"

namespace brix {

// A handler: a method bound to an object. Two handlers built separately for the same method of
// the same object are equal, so a behaviour can unregister with a handler made anew.
class BrixEventCallback {
 public:
  using Fn = std::function<void(int32_t eventId, BrixEventParam* param)>;

  BrixEventCallback() = default;
  template <class C>
  BrixEventCallback(C* obj, void (C::*method)(int32_t, BrixEventParam*))
      : object_(obj),
        type_(&typeid(C)),
        fn_([obj, method](int32_t id, BrixEventParam* p) { (obj->*method)(id, p); }) {
    static_assert(sizeof(method) <= sizeof(key_));
    std::memcpy(key_.data(), &method, sizeof(method));
  }
  // A free function or lambda, equal only to its own copies.
  explicit BrixEventCallback(Fn fn) : fn_(std::move(fn)) {
    static uint64_t next = 1;
    uint64_t id = next++;
    std::memcpy(key_.data(), &id, sizeof(id));
  }

  void operator()(int32_t id, BrixEventParam* p) const { fn_(id, p); }
  bool operator==(const BrixEventCallback& o) const {
    return object_ == o.object_ && (type_ == o.type_ || (type_ && o.type_ && *type_ == *o.type_)) &&
           key_ == o.key_;
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }

 private:
  const void* object_ = nullptr;
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> key_{};
  Fn fn_;
};

struct BrixEvent {
  BrixEvent(int32_t _eventId, BrixEventParamPtr _param) : eventId(_eventId), param(std::move(_param)) {}
  int32_t eventId;
  BrixEventParamPtr param;
};

class BrixEventManager : public BrixSingleton<BrixEventManager> {
 public:
  void RegisterEvent(int32_t eventId, const BrixEventCallback& callback);
  void UnRegisterEvent(int32_t eventId, const BrixEventCallback& callback);
  void SendEvent(int32_t eventId, BrixEventParamPtr param = nullptr);
  void SendEventNow(int32_t eventId, BrixEventParamPtr param = nullptr);
  void Reset();

  size_t QueuedCount() const { return eventList.size(); }
  bool HasHandlers(int32_t eventId) const { return eventCallbackDict.count(eventId) > 0; }

 protected:
  void OnFrame() override;

 private:
  using HandlerList = std::vector<BrixEventCallback>;
  void ConsumeEvent(int32_t eventId, BrixEventParam* param, bool contain);
  // A list that a delivery is walking is shared; changes then go to a fresh copy.
  HandlerList& Writable(std::shared_ptr<HandlerList>& list);

  std::vector<BrixEvent> eventList;
  std::unordered_map<int32_t, std::shared_ptr<HandlerList>> eventCallbackDict;
};

}  // namespace brix
