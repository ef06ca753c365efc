/*
 * Builds bundle files as zip archives for the tests. WriteBundleSet writes one archive per content
 * bundle and gathers an index and a dependency manifest on the way, then writes these two as
 * bundles of their own through the same WriteBundle.
 */
#include "ConfigBundles.h"

#include <zip.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Files.h"

namespace configtest {
namespace {

namespace fs = std::filesystem;

std::string EntryName(const BundleAsset& a) {
  switch (a.kind) {
    case engine::AssetKind::Font:
      return a.path + ".ttf";
    case engine::AssetKind::ObjectTemplate:
      return a.path + ".template.json";
    case engine::AssetKind::BundleManifest:
      return a.path + ".json";
    default:
      return a.path + ".txt";
  }
}

void WriteBundle(const std::string& path, const TestBundle& b) {
  nlohmann::ordered_json toc = {
      {"name", b.name}, {"dependencies", b.dependencies}, {"assets", nlohmann::ordered_json::object()}};
  // Owns the names and bytes until zip_close: zip_source_buffer does not copy, and libzip reads
  // the buffers only on closing. Nothing may be added to the vector once sources point into it.
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& a : b.assets) {
    toc["assets"][a.path] = {{"kind", engine::AssetKindName(a.kind)}, {"entry", EntryName(a)}};
    entries.emplace_back(EntryName(a), a.bytes);
  }
  entries.emplace_back("bundle.json", toc.dump());
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("cannot add " + name);
  }
  if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteBundleSet(const std::string& bundlesDir, const std::vector<TestBundle>& bundles) {
  fs::create_directories(bundlesDir);
  std::string index;
  nlohmann::ordered_json manifest = {{"bundles", nlohmann::ordered_json::object()}};
  for (const auto& b : bundles) {
    WriteBundle(bundlesDir + "/" + b.name, b);
    // One line per asset, such as Fonts/Han:fonts.
    for (const auto& a : b.assets) index += a.path + ":" + b.name + "\n";
    manifest["bundles"][b.name] = b.dependencies;
  }
  // Written after the loop, when the index and the manifest are complete. The index is a text
  // asset, so its entry is named bundleindex.txt.
  WriteBundle(bundlesDir + "/bundleindex",
              {"bundleindex", {{"bundleindex", engine::AssetKind::TextAsset, index}}, {}});
  WriteBundle(bundlesDir + "/Android",
              {"Android", {{"BundleManifest", engine::AssetKind::BundleManifest, manifest.dump()}}, {}});
}

std::string SourceFile(const std::string& relativePath) {
  return engine::ReadFileText(std::string(BRIX_SOURCE_DIR) + "/" + relativePath);
}

}  // namespace configtest
