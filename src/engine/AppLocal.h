#pragma once
// One instance of an engine service per running app. The instance is owned by the phase hooks it
// installs (or held by App::KeepUntilEnd), so it goes away with its app and the next app starts
// afresh.
#include <memory>

#include "engine/App.h"

namespace engine {

// T needs a default constructor and `void Install(App&, const std::shared_ptr<T>& self)`, which
// adds the hooks (each capturing `self`) that drive it, or keeps `self` with the app.
template <class T>
class AppLocal {
 public:
  // The running app's instance, made on first use; nullptr when no app runs.
  static T* Get() {
    App* app = App::Get();
    if (!app) return nullptr;
    Slot& s = slot();
    if (auto live = s.instance.lock(); live && s.app == app) return live.get();
    auto fresh = std::make_shared<T>();
    s.instance = fresh;
    s.app = app;
    fresh->Install(*app, fresh);
    return fresh.get();
  }
  // The instance when one exists for the running app; never makes one.
  static T* Peek() {
    Slot& s = slot();
    auto live = s.instance.lock();
    return (live && s.app == App::Get()) ? live.get() : nullptr;
  }

 private:
  struct Slot {
    std::weak_ptr<T> instance;
    App* app = nullptr;
  };
  static Slot& slot() {
    static Slot s;
    return s;
  }
};

}  // namespace engine
