/*
 * Builds the shared app on the first call, silencing the console before construction and
 * registering shell kinds after it.
 */
#include "FuzzSupport.h"

#include <memory>

#include "engine/Log.h"
#include "shell/ShellComponents.h"

namespace brixfuzz {

engine::TestApp& App() {
  static std::unique_ptr<engine::TestApp> app = [] {
    engine::Log::SetConsole(false);
    auto a = std::make_unique<engine::TestApp>();
    brix::RegisterShellComponents();
    return a;
  }();
  return *app;
}

}  // namespace brixfuzz
