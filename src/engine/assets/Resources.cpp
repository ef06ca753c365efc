/*
 * Loads built-in assets by name from the resources folder and remembers them. Load tries the
 * cache, then FindFile, then decodes, gives ownership to AssetStore and caches only a Ref.
 */
#include "engine/assets/Resources.h"

#include <map>

#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/AssetStore.h"

namespace engine {

namespace {
struct Cached {
  std::string package;
  Ref<Asset> asset;
};
// The kind is part of the key because one .png gives different objects as Sprite and as Texture.
std::map<std::pair<std::string, AssetKind>, Cached>& cache() {
  static std::map<std::pair<std::string, AssetKind>, Cached> c;
  return c;
}

}  // namespace

std::string Resources::FindFile(const std::string& name, AssetKind kind) {
  if (!IsSafeRelativePath(name)) return {};  // stays inside Resources/
  const std::string base = device().ResourcesPath() + "/" + name;
  for (const auto& e : EndingsOf(kind))
    if (FileExists(base + e)) return base + e;
  return {};
}

Ref<Asset> Resources::Load(const std::string& name, AssetKind kind) {
  const auto key = std::make_pair(name, kind);
  auto& c = cache();
  // An entry counts only for the current package and while its asset lives; otherwise the file is
  // read again.
  if (auto it = c.find(key); it != c.end() && it->second.package == device().packagePath && it->second.asset)
    return it->second.asset;
  const std::string file = FindFile(name, kind);
  if (file.empty()) return nullptr;
  auto found = AssetFileFromPath(file);
  AssetKind fileKind = found ? found->kind : kind;
  try {
    std::string meta;
    if (auto m = MetadataEnding(fileKind); !m.empty() && FileExists(found->assetPath + m))
      meta = ReadFileText(found->assetPath + m);
    // The ending alone would make a .png a Sprite, so a request for a Texture overrides it.
    auto decoded = DecodeAsset(kind == AssetKind::Texture ? AssetKind::Texture : fileKind, name,
                               ReadFileText(file), meta);
    Ref<Asset> ref(decoded);
    AssetStore::Keep(std::move(decoded));
    c[key] = {device().packagePath, ref};
    return ref;
  } catch (const std::exception& e) {
    Log::Error("built-in resource '" + name + "' cannot be read: " + e.what());
    // Failures are not cached, so the next call tries the file again.
    return nullptr;
  }
}

// Forgets the lookups only; the assets stay in AssetStore.
void Resources::Clear() { cache().clear(); }

}  // namespace engine
