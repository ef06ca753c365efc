#pragma once
// brix-bundle: the content tool. Each command reports a failure by throwing ToolError with a
// message that names the file at fault; main prints it and exits with 1. A bad command line
// throws UsageError instead, which exits with 2.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/Asset.h"

namespace brixtool {

struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct UsageError : ToolError {
  using ToolError::ToolError;
};

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool compress = true;
};

// An entry marked `compress` is deflated only when that saves at least kMinDeflateSaving bytes
// and a kMinDeflateShare-th of its size; any other is stored. A small entry gains next to nothing
// from deflate while every load of it pays for an inflate; a stored one is read straight out of
// the bundle.
constexpr uint64_t kMinDeflateSaving = 512, kMinDeflateShare = 16;
bool WorthDeflating(std::string_view bytes);

// Writes a zip with the entries in the given order, fixed time stamps and attributes, so the
// same entries give the same bytes. Written next to `path` and renamed into place.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Asset path, entry name, kind, bytes.
using BundleAsset = std::tuple<std::string, std::string, engine::AssetKind, std::string>;

// One content bundle as `build` writes it: bundle.json first, then the asset entries sorted by
// name; `metaOf` gives an asset's meta object as JSON text.
void WriteBundle(const std::string& path, const std::string& name,
                 const std::vector<std::string>& dependencies, const std::vector<BundleAsset>& assets,
                 const std::map<std::string, std::string>& metaOf);

// "*" and "?" within one path part, "**" for any number of parts.
bool GlobMatch(std::string_view pattern, std::string_view path);

// Whether a file of a content source is an editor's and never content: a part of its path (from
// the source folder, "/" separators) is hidden (".*") or a backup or editor temporary ("*~",
// "*.swp", "*.swo", "#*#", "4913", "*.tmp"). Editors make these beside the file being saved, so
// neither a build nor the development mode's watcher may see them.
bool EditorFile(std::string_view relativePath);

std::string Md5Hex(std::string_view bytes);
std::string ReadFile(const std::string& path);
void WriteFileAtomic(const std::string& path, std::string_view bytes);

int Build(const std::vector<std::string>& args);
int List(const std::vector<std::string>& args);
int Publish(const std::vector<std::string>& args);
int Keygen(const std::vector<std::string>& args);
int New(const std::vector<std::string>& args);

}  // namespace brixtool
