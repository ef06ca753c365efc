#pragma once
#include <cstdint>

namespace engine {

// Time as the frame loop sees it. Game time is scaled by timeScale; a game step is at most
// maximumDeltaTime long. Real time never stops or scales.
struct Time {
  float deltaTime = 0;
  double time = 0;
  float unscaledDeltaTime = 0;
  double unscaledTime = 0;
  double realtimeSinceStartup = 0;
  int64_t frameCount = 0;
  float timeScale = 1;
  float maximumDeltaTime = 1.f / 3.f;
  int targetFrameRate = -1;
};

Time& time();

}  // namespace engine
