// Sprites: an image and its metadata as a bundle holds them: a PNG file, or the metadata JSON,
// a NUL byte and the PNG file.
#include "FuzzSupport.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = brixfuzz::Text(data, size);
  std::string_view meta, image = input;
  if (!input.starts_with("\x89PNG"))
    if (size_t nul = input.find('\0'); nul != std::string_view::npos) {
      meta = input.substr(0, nul);
      image = input.substr(nul + 1);
    }
  std::shared_ptr<engine::Asset> a;
  try {
    a = engine::DecodeAsset(engine::AssetKind::Sprite, "Images/Fuzz", std::string(image), meta);
  } catch (const engine::AssetError&) {
    return 0;
  }
  const auto& s = static_cast<engine::Sprite&>(*a);
  BRIX_FUZZ_CHECK(s.texture().width() > 0 && s.texture().height() > 0, "an image without pixels");
  return 0;
}
