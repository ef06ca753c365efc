/*
 * Turns dotted version text into numbers, works out which bundles differ between two versions, and
 * converts the version file between JSON text and BrixVersionInfo. The number getters split the
 * text with Parts, pick pieces with Part and hand them to ParseDecimal, so a missing or
 * non-numeric piece ends in an exception instead of a default. Write and Read mirror each other:
 * an absent name, MD5 or version is written as null and read back as none.
 */
#include "update/BrixVersionInfo.h"

#include <charconv>
#include <limits>
#include <map>
#include <stdexcept>

#include "core/JsonDetail.h"
#include "update/VersionPatchJson.h"

namespace brix {
namespace {

// Splits at each dot and keeps empty pieces: "1..3" gives "1", "" and "3". An empty text gives one
// empty piece, so the result has at least one element.
std::vector<std::string> Parts(const std::optional<std::string>& version) {
  if (!version) throw std::invalid_argument("version is none");
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = version->find('.', start);
    parts.push_back(version->substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Dereferences `version` for the message, so callers must have gone through Parts first, which
// throws on none. The index counts from 0, the message from 1.
const std::string& Part(const std::vector<std::string>& parts, size_t i,
                        const std::optional<std::string>& version) {
  if (i >= parts.size())
    throw std::out_of_range("version '" + *version + "' has no part " + std::to_string(i + 1));
  return parts[i];
}

int32_t Int32Part(const std::vector<std::string>& parts, size_t i, const std::optional<std::string>& v) {
  return static_cast<int32_t>(ParseDecimal(Part(parts, i, v), std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

}  // namespace

int64_t ParseDecimal(std::string_view s, int64_t min, int64_t max) {
  const std::string original(s);
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // After trimming and one sign, just digits may be left: " -12 " passes as "12" with `negative`
  // set, while "-", "1 2" and "+-3" throw.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos)
    throw std::invalid_argument("'" + original + "' is not a decimal integer");
  uint64_t magnitude = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  // Finds the largest negative magnitude without negating `min` itself, which would overflow for
  // the lowest int64_t. For int32_t: -(-2147483648 + 1) + 1 = 2147483648.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  if (r.ec != std::errc() || magnitude > limit) throw std::out_of_range("'" + original + "' is out of range");
  // Unsigned subtraction wraps, so the lowest int64_t, whose magnitude does not fit a positive
  // int64_t, still converts.
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// Joins the texts, not their values: "1.2.3" becomes "123" and then 123. Parts after the third are
// ignored.
int64_t BrixVersionInfo::GetVersionLong() const {
  auto parts = Parts(version);
  std::string joined = Part(parts, 0, version) + Part(parts, 1, version) + Part(parts, 2, version);
  return ParseDecimal(joined, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::vector<int32_t> BrixVersionInfo::GetVersionDigitArray() const {
  auto parts = Parts(version);
  return {Int32Part(parts, 0, version), Int32Part(parts, 1, version), Int32Part(parts, 2, version)};
}

int32_t BrixVersionInfo::GetMajorVersion() const { return Int32Part(Parts(version), 0, version); }
int32_t BrixVersionInfo::GetMinorVersion() const { return Int32Part(Parts(version), 1, version); }

// With a=1, b=2 here and a=1, b=3, c=4 in `remote`, the result is b and c. Size and SHA-256 are
// not compared, and entries that `remote` lacks are not reported.
std::vector<VersionBundleInfo> BrixVersionInfo::GetUpdateBundleInfo(const BrixVersionInfo& remote) const {
  std::map<std::optional<std::string>, std::optional<std::string>> local;
  if (bundles)
    for (const auto& b : *bundles) local.emplace(b.bundle_name, b.md5);  // the first entry wins
  std::vector<VersionBundleInfo> out;
  if (remote.bundles)
    for (const auto& b : *remote.bundles) {
      auto it = local.find(b.bundle_name);
      if (it == local.end() || it->second != b.md5) out.push_back(b);
    }
  return out;
}

namespace {

json::Value OptionalText(const std::optional<std::string>& s) {
  return s ? json::Value(*s) : json::Value(nullptr);
}

// A missing or null member leaves `out` untouched; any other type than a string throws.
void ReadText(const json::Value& obj, const char* key, std::optional<std::string>& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return;
  if (!it->is_string()) throw JsonError(std::string("member '") + key + "' is not a string");
  out = it->get<std::string>();
}

}  // namespace

std::string JsonTraits<std::optional<BrixVersionInfo>>::Write(const std::optional<BrixVersionInfo>& v) {
  if (!v) return "null";
  json::Value o = json::Value::object();
  o["version"] = OptionalText(v->version);
  o["asset_date"] = OptionalText(v->asset_date);
  o["askForUpdate"] = v->askForUpdate;
  if (v->bundles) {
    json::Value list = json::Value::array();
    for (const auto& b : *v->bundles) {
      json::Value e = json::Value::object();
      e["bundle_name"] = OptionalText(b.bundle_name);
      e["md5"] = OptionalText(b.md5);
      e["size"] = b.size;
      if (b.sha256) e["sha256"] = *b.sha256;  // only signed content carries it
      if (b.patches) e["patches"] = WritePatches(*b.patches);
      list.push_back(std::move(e));
    }
    o["bundles"] = std::move(list);
  } else {
    o["bundles"] = nullptr;
  }
  return o.dump();
}

std::optional<BrixVersionInfo> JsonTraits<std::optional<BrixVersionInfo>>::Read(std::string_view text) {
  json::Value j = json::Parse(text);
  if (j.is_null()) return std::nullopt;
  if (!j.is_object()) throw JsonError("a version file must hold a JSON object");
  BrixVersionInfo v;
  ReadText(j, "version", v.version);
  ReadText(j, "asset_date", v.asset_date);
  if (auto it = j.find("askForUpdate"); it != j.end() && !it->is_null()) {
    if (!it->is_boolean()) throw JsonError("member 'askForUpdate' is not a boolean");
    v.askForUpdate = it->get<bool>();
  }
  if (auto it = j.find("bundles"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) throw JsonError("member 'bundles' is not an array");
    // An empty array must become an empty list, not none, because Write tells them apart as [] and
    // null.
    v.bundles.emplace();
    for (const auto& e : *it) {
      if (!e.is_object()) throw JsonError("an entry of 'bundles' is not an object");
      VersionBundleInfo b;
      ReadText(e, "bundle_name", b.bundle_name);
      ReadText(e, "md5", b.md5);
      ReadText(e, "sha256", b.sha256);
      if (auto s = e.find("size"); s != e.end() && !s->is_null()) {
        if (!s->is_number_integer()) throw JsonError("member 'size' is not an integer");
        b.size = s->get<int64_t>();
      }
      // Unlike the members above, a null is not skipped here but handed on to ReadPatches.
      if (auto p = e.find("patches"); p != e.end()) b.patches = ReadPatches(*p);
      v.bundles->push_back(std::move(b));
    }
  }
  return v;
}

}  // namespace brix
