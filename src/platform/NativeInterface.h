#pragma once
// Device questions answered by the platform. The notch query is not part of this build: on a
// platform that has one, IsNotchScreen asks it; without it the screen has no notch.
namespace brix {

class NativeInterface {
 public:
  static bool IsNotchScreen();
};

}  // namespace brix
