// Sound clips: a WAV or Ogg file as a bundle holds it, decoded and measured.
#include <cmath>

#include "FuzzSupport.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<engine::Asset> a;
  try {
    a = engine::DecodeAsset(engine::AssetKind::SoundClip, "Sounds/Fuzz",
                            std::string(brixfuzz::Text(data, size)), "");
  } catch (const engine::AssetError&) {
    return 0;
  }
  const float length = static_cast<engine::SoundClip&>(*a).length();
  BRIX_FUZZ_CHECK(std::isfinite(length) && length >= 0, "a clip of length " + std::to_string(length));
  return 0;
}
