/*
 * Creates the shared test app on first use, silencing the console before construction and
 * registering the shell components after it.
 */
#include "FuzzSupport.h"

#include <memory>

#include "shell/ShellComponents.h"
#include "engine/Log.h"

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
