#pragma once
// Where content sits in a rectangle: text in its label, children in a layout group.
#include "engine/ComponentRegistry.h"

namespace engine {

enum class Alignment {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

inline constexpr EnumName kAlignmentNames[] = {{0, "UpperLeft"},  {1, "UpperCenter"},  {2, "UpperRight"},
                                               {3, "MiddleLeft"}, {4, "MiddleCenter"}, {5, "MiddleRight"},
                                               {6, "LowerLeft"},  {7, "LowerCenter"},  {8, "LowerRight"}};

// The alignment as fractions of the free space, measured from the lower left: (0, 1) upper left,
// (0.5, 0.5) centre.
inline Vector2 AlignmentFraction(Alignment a) {
  int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.f - static_cast<float>(i / 3) * 0.5f};
}

}  // namespace engine
