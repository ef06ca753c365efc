#pragma once
// An event of a UI control (a click, a new value) with any number of listeners, called in the
// order they were added. Listeners added or removed while the event runs take effect next time.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... A>
class UiEvent {
 public:
  using Listener = std::function<void(A...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener f) {
    listeners_.push_back({next_, std::move(f)});
    return next_++;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  // A failure thrown by a listener reaches the caller; the listeners after it do not run.
  void Invoke(A... args) const {
    auto copy = listeners_;
    for (const auto& e : copy)
      if (e.fn) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int next_ = 1;
};

}  // namespace engine
