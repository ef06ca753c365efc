// A bundle file: its archive, its table of contents and every asset it holds, decoded.
#include <fstream>

#include "FuzzSupport.h"
#include "engine/bundle/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = brixfuzz::App().root() + "/fuzz.bundle";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto bundle = engine::Bundle::LoadFromFile(path);
  if (!bundle) return 0;
  for (const auto& name : bundle->AllAssetNames()) {
    auto asset = bundle->LoadAsset(name);
    // What was read once is answered again from the bundle.
    if (asset)
      BRIX_FUZZ_CHECK(bundle->LoadAsset(name).get() == asset.get(), "asset '" + name + "' read twice");
  }
  bundle->Unload(true);
  brixfuzz::App().Step();
  return 0;
}
