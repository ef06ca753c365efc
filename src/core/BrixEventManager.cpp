#include "core/BrixEventManager.h"

#include "engine/Log.h"

namespace brix {

BrixEventManager::HandlerList& BrixEventManager::Writable(std::shared_ptr<HandlerList>& list) {
  if (list.use_count() > 1) list = std::make_shared<HandlerList>(*list);
  return *list;
}

static void RemoveLast(std::vector<BrixEventCallback>& list, const BrixEventCallback& cb) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it == cb) {
      list.erase(std::next(it).base());
      return;
    }
}

void BrixEventManager::RegisterEvent(int32_t eventId, const BrixEventCallback& callback) {
  auto it = eventCallbackDict.find(eventId);
  if (it == eventCallbackDict.end()) {
    eventCallbackDict.emplace(eventId, std::make_shared<HandlerList>(HandlerList{callback}));
    return;
  }
  HandlerList& list = Writable(it->second);
  RemoveLast(list, callback);
  list.push_back(callback);
}

void BrixEventManager::UnRegisterEvent(int32_t eventId, const BrixEventCallback& callback) {
  auto it = eventCallbackDict.find(eventId);
  if (it == eventCallbackDict.end()) return;
  HandlerList& list = Writable(it->second);
  RemoveLast(list, callback);
  if (list.empty()) eventCallbackDict.erase(it);
}

void BrixEventManager::SendEvent(int32_t eventId, BrixEventParamPtr param) {
  eventList.emplace_back(eventId, std::move(param));
}

void BrixEventManager::SendEventNow(int32_t eventId, BrixEventParamPtr param) {
  ConsumeEvent(eventId, param.get(), false);
}

void BrixEventManager::Reset() {
  eventList.clear();
  eventCallbackDict.clear();
}

void BrixEventManager::ConsumeEvent(int32_t eventId, BrixEventParam* param, bool contain) {
  auto it = eventCallbackDict.find(eventId);
  if (it == eventCallbackDict.end()) return;
  // The list as it stands now; handlers that register or unregister change a copy.
  std::shared_ptr<HandlerList> handlers = it->second;
  for (const auto& h : *handlers) {
    if (!contain) {
      h(eventId, param);
      continue;
    }
    // A failing handler must not stop the pass: the queue is emptied only after a complete
    // pass, so an escaped failure would deliver the pass's earlier events again next frame.
    try {
      h(eventId, param);
    } catch (const std::exception& e) {
      engine::Log::Exception(engine::Format("event {0} handler failed: {1}", eventId, e.what()));
    } catch (...) {
      engine::Log::Exception(engine::Format("event {0} handler failed", eventId));
    }
  }
}

void BrixEventManager::OnFrame() {
  // Events sent during the pass join it; the length is read again before every step.
  for (size_t index = 0; index < eventList.size(); ++index) {
    BrixEvent ev = eventList[index];  // a handler may append and move the list
    ConsumeEvent(ev.eventId, ev.param.get(), true);
  }
  eventList.clear();
}

}  // namespace brix
