#pragma once
// The layout step of the UI pass: size fitters, aspect fitters and layout groups, from `root`
// down. Canvas::UpdateAll runs it for every canvas each frame.
namespace engine {

class SceneObject;

void ApplyLayout(SceneObject* root);

}  // namespace engine
