#include "engine/bundle/TocReader.h"

#include <nlohmann/json.hpp>
#include <tuple>
#include <utility>

namespace engine {

namespace {

using json = nlohmann::json;

// Events of the parser, kept while they follow the usual shape; any other returns false, which
// stops the parse.
class UsualToc final : public nlohmann::json_sax<json> {
 public:
  TocText toc;
  bool complete() const { return done_ && seenName_ && seenAssets_; }

  bool null() override { return Value(json(nullptr)); }
  bool boolean(bool v) override { return Value(json(v)); }
  bool number_integer(number_integer_t v) override { return Value(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Value(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Value(json(v)); }
  bool binary(binary_t&) override { return false; }
  bool string(string_t& v) override {
    if (skip_ > 0 || metaDepth_ > 0) return Value(json(v));
    std::string* target = nullptr;
    switch (at_) {
      case At::Name:
        target = &toc.name;
        break;
      case At::Dependencies:
        if (!inDependencies_) return false;
        toc.dependencies.push_back(std::move(v));
        return true;
      case At::Kind:
        target = &asset_.kind;
        break;
      case At::Entry:
        target = &asset_.entry;
        break;
      default:
        return Value(json(v));
    }
    *target = std::move(v);
    at_ = depth_ == 1 ? At::Root : At::Asset;
    return true;
  }

  bool start_object(std::size_t) override {
    if (skip_ > 0 || metaDepth_ > 0 || at_ == At::Meta || at_ == At::Skip) return Open(json::object());
    if (depth_ == 0) {
      depth_ = 1;
      at_ = At::Root;
      return true;
    }
    if (at_ == At::Assets && depth_ == 1) {
      depth_ = 2;
      return true;
    }
    if (at_ == At::Asset && depth_ == 2) {
      depth_ = 3;
      asset_ = {};
      seenKind_ = seenEntry_ = seenMeta_ = false;
      return true;
    }
    return false;
  }
  bool key(string_t& k) override {
    if (skip_ > 0 || metaDepth_ > 0) {
      if (metaDepth_ > 0 && skip_ == 0) metaKey_ = k;
      return true;
    }
    if (depth_ == 2) {
      assetPath_ = std::move(k);
      at_ = At::Asset;
      return true;
    }
    bool* seen = nullptr;
    std::tie(at_, seen) = Role(k);
    if (!seen) return true;
    if (*seen) return false;  // a key twice: the document reader keeps the last
    *seen = true;
    return true;
  }
  bool end_object() override {
    if (skip_ > 0 || metaDepth_ > 0) return Close();
    if (depth_ == 3) {
      if (!seenKind_ || !seenEntry_ || !toc.assets.emplace(std::move(assetPath_), std::move(asset_)).second)
        return false;
      depth_ = 2;
      at_ = At::Asset;
      return true;
    }
    if (depth_ == 2) {
      depth_ = 1;
      at_ = At::Root;
      return true;
    }
    done_ = true;
    return true;
  }

  bool start_array(std::size_t) override {
    if (skip_ > 0 || metaDepth_ > 0 || at_ == At::Meta || at_ == At::Skip) return Open(json::array());
    if (at_ == At::Dependencies && depth_ == 1 && !inDependencies_) return inDependencies_ = true;
    return false;
  }
  bool end_array() override {
    if (skip_ > 0 || metaDepth_ > 0) return Close();
    if (!inDependencies_) return false;
    inDependencies_ = false;
    at_ = At::Root;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class At { Root, Name, Dependencies, Assets, Asset, Kind, Entry, Meta, Skip };

  // Where a key of the root or of an asset leads, and the flag of its having been seen.
  std::pair<At, bool*> Role(const std::string& k) {
    if (depth_ == 1) {
      if (k == "name") return {At::Name, &seenName_};
      if (k == "dependencies") return {At::Dependencies, &seenDependencies_};
      if (k == "assets") return {At::Assets, &seenAssets_};
    } else {
      if (k == "kind") return {At::Kind, &seenKind_};
      if (k == "entry") return {At::Entry, &seenEntry_};
      if (k == "meta") return {At::Meta, &seenMeta_};
    }
    return {At::Skip, nullptr};
  }

  // A scalar where a value stands.
  bool Value(json v) {
    if (skip_ > 0) return true;
    if (metaDepth_ > 0) {
      Put(std::move(v));
      return true;
    }
    if (at_ == At::Skip) {
      at_ = depth_ == 1 ? At::Root : At::Asset;
      return true;
    }
    if (at_ != At::Meta) return false;
    if (!v.is_null()) asset_.meta = v.dump();
    at_ = At::Asset;
    return true;
  }
  // A container opened where a value stands: passed over, or kept as (part of) the meta.
  bool Open(json container) {
    if (skip_ > 0 || at_ == At::Skip) {
      ++skip_;
      return true;
    }
    if (metaDepth_ == 0) {
      meta_ = std::move(container);
      stack_.assign(1, &meta_);
    } else {
      stack_.push_back(Put(std::move(container)));
    }
    ++metaDepth_;
    return true;
  }
  // Its end: the meta is complete when its outermost container closes.
  bool Close() {
    if (skip_ > 0) {
      if (--skip_ == 0) at_ = depth_ == 1 ? At::Root : At::Asset;
      return true;
    }
    stack_.pop_back();
    if (--metaDepth_ == 0) {
      asset_.meta = meta_.dump();
      at_ = At::Asset;
    }
    return true;
  }
  // Adds a value to the open meta container as the document reader does (a repeated key keeps
  // the last value).
  json* Put(json v) {
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    json& slot = top[metaKey_];
    slot = std::move(v);
    return &slot;
  }

  At at_ = At::Root;
  int depth_ = 0;  // 1 in the root object, 2 in "assets", 3 in an asset
  int skip_ = 0;   // depth inside a value that is ignored
  int metaDepth_ = 0;
  bool done_ = false, inDependencies_ = false;
  bool seenName_ = false, seenDependencies_ = false, seenAssets_ = false;
  bool seenKind_ = false, seenEntry_ = false, seenMeta_ = false;
  std::string assetPath_, metaKey_;
  TocText::Asset asset_;
  json meta_;
  std::vector<json*> stack_;
};

// The table of contents as the content tool writes it for bundles without meta, read by hand:
// keys "name", "dependencies" and "assets" at the top, "kind" and "entry" in an asset, every
// string free of escapes and of bytes outside printable ASCII. Anything else declines, for the
// parser above to read; what this takes, the parser takes the same way.
class PlainToc {
 public:
  explicit PlainToc(std::string_view text) : s_(text) {}

  std::optional<TocText> Read() {
    TocText toc;
    bool seenName = false, seenDependencies = false, seenAssets = false;
    std::string_view key, value;
    if (!Take('{')) return std::nullopt;
    do {
      if (!String(key) || !Take(':')) return std::nullopt;
      if (key == "name" && !seenName) {
        if (!String(value)) return std::nullopt;
        toc.name = value;
        seenName = true;
      } else if (key == "dependencies" && !seenDependencies) {
        const bool read = List('[', ']', [&] {
          if (!String(value)) return false;
          toc.dependencies.emplace_back(value);
          return true;
        });
        if (!read) return std::nullopt;
        seenDependencies = true;
      } else if (key == "assets" && !seenAssets) {
        if (!List('{', '}', [&] { return Asset(toc); })) return std::nullopt;
        seenAssets = true;
      } else {
        return std::nullopt;
      }
    } while (Take(','));
    if (!Take('}') || !seenName || !seenAssets) return std::nullopt;
    Space();
    if (at_ != s_.size()) return std::nullopt;
    return toc;
  }

 private:
  // `open`, the items `item` reads separated by commas, `close`; no comma after the last.
  template <typename Item>
  bool List(char open, char close, Item item) {
    if (!Take(open)) return false;
    if (Take(close)) return true;
    do {
      if (!item()) return false;
    } while (Take(','));
    return Take(close);
  }
  // `"path": {"kind": "...", "entry": "..."}`, the two keys in either order.
  bool Asset(TocText& toc) {
    std::string_view path, key, value, kind, entry;
    bool seenKind = false, seenEntry = false;
    if (!String(path) || !Take(':')) return false;
    const bool read = List('{', '}', [&] {
      if (!String(key) || !Take(':') || !String(value)) return false;
      if (key == "kind" && !seenKind) {
        kind = value;
        seenKind = true;
      } else if (key == "entry" && !seenEntry) {
        entry = value;
        seenEntry = true;
      } else {
        return false;
      }
      return true;
    });
    if (!read || !seenKind || !seenEntry) return false;
    return toc.assets
        .try_emplace(std::string(path), TocText::Asset{std::string(kind), std::string(entry), {}})
        .second;
  }
  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ == s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool String(std::string_view& out) {
    if (!Take('"')) return false;
    for (size_t from = at_; at_ < s_.size(); ++at_) {
      const auto c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') {
        out = s_.substr(from, at_++ - from);
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x7F) return false;
    }
    return false;
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

std::optional<TocText> ReadUsualToc(std::string_view text) {
  if (auto plain = PlainToc(text).Read()) return plain;
  UsualToc reader;
  if (!json::sax_parse(text, &reader) || !reader.complete()) return std::nullopt;
  return std::move(reader.toc);
}

}  // namespace engine
