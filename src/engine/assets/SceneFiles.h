#pragma once
// Scene files: <package>/Resources/scenes/<name>.scene.json, a JSON object
//   {"objects": [ <object as in a template>, ... ]}
// whose objects become the roots of the new scene. Asset references lead to built-in resources
// and to assets of loaded bundles.
#include <functional>
#include <string>

#include "engine/Asset.h"

namespace engine {

class App;

class SceneFiles {
 public:
  // Makes `app` load scenes it has no builder for from scene files.
  static void Install(App& app);
  // Builds the scene file's objects into the active scene; false (after an error message naming
  // the file) when there is no such file or it is not valid.
  static bool Load(const std::string& name);
  // Reads and checks the scene file; what builds its objects into the active scene, or null
  // (after the error message) when it cannot be loaded.
  static std::function<void()> Prepare(const std::string& name);
  // Where a scene file's asset references lead: the first loaded bundle that holds the asset,
  // else the built-in resources; null when neither does.
  static Ref<Asset> ResolveAsset(const std::string& path, AssetKind kind);
};

}  // namespace engine
