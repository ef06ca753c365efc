/*
 * Loads scene files in two steps: Prepare checks, reads and parses, and the function it returns
 * builds the objects. A missing or malformed file is therefore reported before the active scene is
 * touched.
 */
#include "engine/assets/SceneFiles.h"

#include "engine/App.h"
#include "engine/ComponentRegistry.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/assets/LoadedBundles.h"
#include "engine/assets/Resources.h"

namespace engine {

void SceneFiles::Install(App& app) {
  app.SetSceneFileLoader([](const std::string& name) { return Prepare(name); });
}

bool SceneFiles::Load(const std::string& name) {
  auto build = Prepare(name);
  if (build) build();
  return static_cast<bool>(build);
}

std::function<void()> SceneFiles::Prepare(const std::string& name) {
  // Only a string at this point, needed for the error message; the name check below comes before
  // the first file access.
  const std::string file = device().ResourcesPath() + "/scenes/" + name + ".scene.json";
  // Scene names come from scripts: they may not lead out of the scenes folder.
  if (!IsSafeRelativePath(name) || !FileExists(file)) {
    Log::Error("scene file '" + file + "' does not exist");
    return nullptr;
  }
  std::vector<std::shared_ptr<const ParsedTemplate>> roots;
  try {
    roots = ComponentRegistry::ParseScene(ReadFileText(file), "scenes/" + name);
  } catch (const std::exception& e) {
    Log::Error("scene file '" + file + "' cannot be read: " + e.what());
    return nullptr;
  }
  // The function owns the parsed roots, so it can run after Prepare has returned.
  return [roots = std::move(roots)] {
    for (const auto& r : roots) ComponentRegistry::Build(*r, &SceneFiles::ResolveAsset);
  };
}

Ref<Asset> SceneFiles::ResolveAsset(const std::string& path, AssetKind kind) {
  // Looked up for each reference while building, so bundles loaded after Prepare still count.
  if (const auto lookup = LoadedBundles().inAnyBundle)
    if (auto a = lookup(path, kind)) return a;
  return Resources::Load(path, kind);
}

}  // namespace engine
