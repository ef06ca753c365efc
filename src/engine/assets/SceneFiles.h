#pragma once
// Scene files: <package>/Resources/scenes/<name>.scene.json, a JSON object
//   {"objects": [ <object as in a template>, ... ]}
// whose objects become the roots of the new scene. Asset references lead to built-in resources
// and to assets of loaded bundles.
#include <string>

namespace engine {

class App;

class SceneFiles {
 public:
  // Makes `app` load scenes it has no builder for from scene files.
  static void Install(App& app);
  // Builds the scene file's objects into the active scene; false (after an error message naming
  // the file) when there is no such file or it is not valid.
  static bool Load(const std::string& name);
};

}  // namespace engine
