#pragma once
// Helpers for tests of bundles and the resource manager: hand-made bundles, captured log
// lines, and the fixture content that the build made with brix-bundle.
#include <zip.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace brixtest {

struct TestAsset {
  std::string path;
  std::string kind;  // "TextAsset", "Sprite", ...
  std::string bytes;
  std::string entry = {};  // default: the asset path
  nlohmann::json meta = nullptr;
};

// A bundle zip with its bundle.json; `toc` may be edited before writing by `editToc`.
inline void WriteTestBundle(const std::string& path, const std::string& name,
                            const std::vector<TestAsset>& assets, std::vector<std::string> dependencies = {},
                            const std::function<void(nlohmann::json&)>& editToc = nullptr) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  nlohmann::json toc{{"name", name}, {"dependencies", dependencies}, {"assets", nlohmann::json::object()}};
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& a : assets) {
    std::string entry = a.entry.empty() ? a.path : a.entry;
    nlohmann::json e{{"kind", a.kind}, {"entry", entry}};
    if (!a.meta.is_null()) e["meta"] = a.meta;
    toc["assets"][a.path] = e;
    entries.emplace_back(entry, a.bytes);
  }
  if (editToc) editToc(toc);
  entries.emplace_back("bundle.json", toc.dump());
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [entry, bytes] : entries) {
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    zip_file_add(z, entry.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
}

// Sets the size an entry's local and central headers give for its content.
inline void SetClaimedSize(std::string& zip, const std::string& entry, uint32_t size) {
  auto u16 = [&](size_t at) { return static_cast<size_t>(uint8_t(zip[at]) | uint8_t(zip[at + 1]) << 8); };
  const struct {
    std::string signature;
    size_t nameLengthAt, nameAt, sizeAt;
  } headers[] = {{"PK\x03\x04", 26, 30, 22}, {"PK\x01\x02", 28, 46, 24}};
  for (const auto& h : headers)
    for (size_t at = zip.find(h.signature); at != std::string::npos; at = zip.find(h.signature, at + 1))
      if (zip.compare(at + h.nameAt, u16(at + h.nameLengthAt), entry) == 0)
        for (int i = 0; i < 4; ++i) zip[at + h.sizeAt + i] = static_cast<char>(size >> (8 * i));
}

// Every log line written on the main thread while it lives.
struct LogCapture {
  struct Line {
    engine::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
  int id;
  LogCapture() {
    id = engine::Log::AddMainThreadHandler(
        [this](const std::string& m, const std::string&, engine::LogLevel l) {
          lines.push_back({l, m});
        });
  }
  ~LogCapture() { engine::Log::RemoveHandler(id); }
  size_t Count(const std::string& part) const {
    size_t n = 0;
    for (const auto& l : lines) n += l.text.find(part) != std::string::npos;
    return n;
  }
  bool Has(const std::string& text, engine::LogLevel level) const {
    for (const auto& l : lines)
      if (l.text == text && l.level == level) return true;
    return false;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.level == engine::LogLevel::Error) out.push_back(l.text);
    return out;
  }
  void Clear() { lines.clear(); }
};

inline std::string FixtureDir() { return std::string(BRIX_BINARY_DIR) + "/content/fixtures"; }
inline std::string BrixBundleTool() { return std::string(BRIX_PROGRAMS_DIR) + "/apps/brix-bundle"; }

// The fixture bundles into `<root>/Bundles/`.
inline void CopyFixtureBundles(const std::string& root) {
  std::filesystem::create_directories(root + "/Bundles");
  std::filesystem::copy(
      FixtureDir() + "/data/Bundles", root + "/Bundles",
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace brixtest
