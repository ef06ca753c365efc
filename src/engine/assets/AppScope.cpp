#include "engine/assets/AppScope.h"

#include "engine/App.h"

namespace engine {

bool AppScope::Renew() {
  if (armed_ && !alive_.expired()) return false;
  const bool ended = armed_;
  armed_ = false;
  if (App* app = App::Get()) {
    // The hook dies with the app, and the marker with it.
    auto marker = std::make_shared<char>();
    app->AddPhaseHook(FramePhase::EndOfFrame, [marker] {});
    alive_ = marker;
    armed_ = true;
  }
  return ended;
}

}  // namespace engine
