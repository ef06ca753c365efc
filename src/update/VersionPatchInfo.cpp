#include "update/VersionPatchJson.h"

namespace brix {

// The patch list is read leniently: a patch that is not what this reader expects is left out (the
// whole bundle serves instead), so a list from a newer tool never stops an update.
std::optional<std::vector<VersionPatchInfo>> ReadPatches(const json::Value& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<VersionPatchInfo> out;
  for (const auto& p : list) {
    if (!p.is_object()) continue;
    auto text = [&](const char* key) -> const json::Value* {
      auto it = p.find(key);
      return it != p.end() && it->is_string() ? &*it : nullptr;
    };
    const auto size = p.find("size");
    if (!text("base_md5") || !text("path") || !text("sha256") || size == p.end() ||
        !size->is_number_integer())
      continue;
    VersionPatchInfo v{text("base_md5")->get<std::string>(), std::nullopt, text("path")->get<std::string>(),
                       size->get<int64_t>(), text("sha256")->get<std::string>()};
    if (const auto* base = text("base_sha256")) v.base_sha256 = base->get<std::string>();
    out.push_back(std::move(v));
  }
  return out;
}

json::Value WritePatches(const std::vector<VersionPatchInfo>& patches) {
  json::Value list = json::Value::array();
  for (const auto& p : patches) {
    json::Value e = json::Value::object();
    e["base_md5"] = p.base_md5;
    if (p.base_sha256) e["base_sha256"] = *p.base_sha256;
    e["path"] = p.path;
    e["size"] = p.size;
    e["sha256"] = p.sha256;
    list.push_back(std::move(e));
  }
  return list;
}

}  // namespace brix
