#pragma once
// A count of the changes that can move what the UI pass computes: the scene tree (objects made,
// removed, re-parented, reordered, moved between scenes, (de)activated), components added or
// removed, behaviours starting or stopping being live, and every set placement of a transform or
// layout rectangle. Main thread only, like the objects it counts. The UI pass skips its work while
// the count (and what it reads straight from fields: the screen, the canvases' and scalers'
// settings) stays as it was when the pass last ran.
#include <cstdint>

namespace engine {

struct SceneChanges {
  static inline uint64_t count = 0;
  static void Note() noexcept { ++count; }
};

}  // namespace engine
