#pragma once
// May the app track the user for ads? The platform's tracking-consent dialog is not part of this
// build: on a platform that has one, these two calls are where it is asked and read. Without it
// the dialog never shows and tracking is not allowed.
namespace brix {

class iOS14AppTracking {
 public:
  static void ShowAppTracking();
  // Also what the script bridge function of the same name answers.
  static bool IsAllowAppTracking();
};

}  // namespace brix
