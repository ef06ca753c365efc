#pragma once
// A headless app on a virtual clock, for tests and benchmarks: fixed (or scripted) time steps,
// a fresh temporary package folder and writable data folder, nothing drawn, nothing slept.
#include <functional>
#include <string>

#include "engine/App.h"
#include "engine/Device.h"

namespace engine {

class TestApp : public App {
 public:
  // Resets the device facts: Android, English, the temporary folders, network reachable.
  explicit TestApp(float deltaTime = 1.f / 60.f);
  ~TestApp() override;

  void SetDeltaTime(float dt) { dt_ = dt; }
  float deltaTime() const { return dt_; }
  // Runs `frames` frames of the current time step.
  void Step(int frames = 1);
  // Runs frames until `seconds` of virtual time have passed.
  void StepSeconds(double seconds);
  // Runs frames until `done` holds; false when it did not within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 10000);

  const std::string& packagePath() const { return package_; }
  const std::string& dataPath() const { return data_; }
  const std::string& root() const { return root_; }

 private:
  float dt_;
  std::string root_, package_, data_;
};

}  // namespace engine
