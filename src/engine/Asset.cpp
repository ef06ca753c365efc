/*
 * Translates asset kinds to names and back through one shared table, so the two directions cannot
 * disagree.
 */
#include "engine/Asset.h"

namespace engine {

namespace {
// A new AssetKind needs a row here; without one it is named "Any", and its own name reads back as
// AssetKind::Any.
constexpr struct {
  AssetKind kind;
  const char* name;
} kAssetKindNames[] = {
    {AssetKind::Any, "Any"},
    {AssetKind::TextAsset, "TextAsset"},
    {AssetKind::Texture, "Texture"},
    {AssetKind::Sprite, "Sprite"},
    {AssetKind::Font, "Font"},
    {AssetKind::ObjectTemplate, "ObjectTemplate"},
    {AssetKind::SoundClip, "SoundClip"},
    {AssetKind::Material, "Material"},
    {AssetKind::BundleManifest, "BundleManifest"},
};
}  // namespace

const char* AssetKindName(AssetKind k) {
  for (const auto& e : kAssetKindNames)
    if (e.kind == k) return e.name;
  return "Any";
}

AssetKind AssetKindFromName(std::string_view name) {
  for (const auto& e : kAssetKindNames)
    if (name == e.name) return e.kind;
  return AssetKind::Any;
}

}  // namespace engine
