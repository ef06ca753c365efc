#include "engine/assets/AppScope.h"

#include "engine/App.h"

namespace engine {

bool AppScope::Renew() {
  if (armed_ && !alive_.expired()) return false;
  const bool ended = armed_;
  armed_ = false;
  if (App* app = App::Get()) {
    // The marker dies with the app.
    auto marker = std::make_shared<char>();
    app->KeepUntilEnd(marker);
    alive_ = marker;
    armed_ = true;
  }
  return ended;
}

}  // namespace engine
