// Scene files with every shell kind registered, loaded the way the player loads a scene.
#include <filesystem>
#include <fstream>

#include "FuzzSupport.h"
#include "core/AppConfig.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/assets/SceneFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::TestApp& app = brixfuzz::App();
  static const std::string file = [] {
    // Every package carries its app configuration; shell behaviours of a scene read it.
    brix::AppConfig::SetInst(std::make_unique<brix::AppConfig>(brix::JsonTraits<brix::AppConfig>::Read(
        R"({"GameIdentifier": "fuzz", "VERSION": "1.0.0", "Lang": "en", "ResRemoteUrl": "http://127.0.0.1:9"})")));
    const std::string folder = engine::device().ResourcesPath() + "/scenes";
    std::filesystem::create_directories(folder);
    return folder + "/Fuzz.scene.json";
  }();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (engine::SceneFiles::Load("Fuzz")) {
    auto roots = app.activeScene().roots();
    for (const auto& r : roots) app.DestroyImmediate(r.get());
  }
  app.Step();
  return 0;
}
