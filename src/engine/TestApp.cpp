/*
 * Runs an app inside its own temporary folder and advances it only by RunFrame with a chosen step.
 * The constructor points the device at the new folders before it reloads Prefs, and the destructor
 * shuts the app down before it removes them.
 */
#include "engine/TestApp.h"

#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace engine {
namespace fs = std::filesystem;

TestApp::TestApp(float deltaTime) : dt_(deltaTime) {
  std::string tmpl = (fs::temp_directory_path() / "brix-test-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, hence the writable buffer.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  root_ = tmpl;
  package_ = root_ + "/package";
  data_ = root_ + "/data";
  fs::create_directories(package_ + "/Resources");
  fs::create_directories(package_ + "/data");
  fs::create_directories(data_);
  Device& d = device();
  d = Device{};
  d.packagePath = package_;
  d.dataPath = data_;
  Prefs::Reload();
  const char* console = std::getenv("BRIX_TEST_LOG");
  Log::SetConsole(console && *console && *console != '0');
}

TestApp::~TestApp() {
  std::error_code ec;
  Shutdown();
  if (!std::getenv("BRIX_KEEP_TEST_DIRS")) {
    Prefs::Save();
    Prefs::Reload();
    fs::remove_all(root_, ec);
  }
}

void TestApp::Step(int frames) {
  for (int i = 0; i < frames; ++i) RunFrame(dt_);
}

void TestApp::StepSeconds(double seconds) {
  // The small slack keeps rounding in the summed steps from costing an extra frame.
  double end = time().realtimeSinceStartup + seconds - 1e-9;
  while (time().realtimeSinceStartup < end) RunFrame(dt_);
}

bool TestApp::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    RunFrame(dt_);
  }
  // The last frame may have met the condition, so it is tested once more; with maxFrames 0 this is
  // the only test.
  return done();
}

}  // namespace engine
