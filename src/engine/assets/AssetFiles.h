#pragma once
// How a file becomes an asset, shared by bundles, built-in resources and the content tool: the
// kind its ending implies, the asset path (the file path without that ending), and the decoding
// of its bytes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Asset.h"

namespace engine {

struct AssetFileName {
  std::string assetPath;  // "UI/Login" for "UI/Login.template.json"
  AssetKind kind;
  std::string ending;  // ".template.json"
};

// nullopt for files that are no asset of their own (".sprite.json" metadata, unknown endings).
std::optional<AssetFileName> AssetFileFromPath(std::string_view filePath);
// The endings a kind is stored under, most specific first (Any: all of them).
std::vector<std::string> EndingsOf(AssetKind kind);
// The ending of a metadata file beside an asset file (".sprite.json" for sprites), or "".
std::string MetadataEnding(AssetKind kind);

// Decodes one asset. `meta` is the JSON text of its metadata ("" for none); `bundle` and
// `dependencies` tell an object template where its asset references lead. Throws AssetError or
// TemplateError naming `name`.
std::shared_ptr<Asset> DecodeAsset(AssetKind kind, const std::string& name, std::string bytes,
                                   std::string_view meta, const std::string& bundle = {},
                                   const std::vector<std::string>& dependencies = {});

}  // namespace engine
