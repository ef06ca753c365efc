#pragma once
// The layout step of the UI pass: size fitters, aspect fitters and layout groups, from `root`
// down. Canvas::UpdateAll runs it for every canvas each frame.
namespace engine {

class SceneObject;

void ApplyLayout(SceneObject* root);

// Held by every component the layout step acts on (size fitters, aspect fitters, layout groups):
// while none exists the UI pass skips the layout walk, which would find nothing to do.
class LayoutPresence {
 public:
  LayoutPresence() noexcept;
  LayoutPresence(const LayoutPresence&) noexcept;
  LayoutPresence& operator=(const LayoutPresence&) = default;
  ~LayoutPresence();
  static bool Any() noexcept;
};

}  // namespace engine
