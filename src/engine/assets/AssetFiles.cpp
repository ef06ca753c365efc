/*
 * Maps file paths to asset paths and kinds through one table of endings, and decodes a file's
 * bytes into the asset object of a given kind. The same table answers the reverse question, which
 * endings a kind may be stored under, so the two directions agree. Decoding reads optional JSON
 * metadata through small helpers that check types and ranges. JSON errors and AssetErrors raised
 * on the way are rethrown as an AssetError carrying the asset's name.
 */
#include "engine/assets/AssetFiles.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/BundleManifest.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"

namespace engine {

namespace {
// Longest endings first: ".template.json" must win over ".json".
constexpr struct {
  const char* ending;
  AssetKind kind;
} kEndings[] = {
    {".template.json", AssetKind::ObjectTemplate},
    {".mat.json", AssetKind::Material},
    {".manifest.json", AssetKind::BundleManifest},
    {".lua", AssetKind::TextAsset},
    {".txt", AssetKind::TextAsset},
    {".json", AssetKind::TextAsset},
    {".bytes", AssetKind::TextAsset},
    {".png", AssetKind::Sprite},
    {".ttf", AssetKind::Font},
    {".otf", AssetKind::Font},
    {".ttc", AssetKind::Font},  // a collection: the first face is used
    {".wav", AssetKind::SoundClip},
    {".ogg", AssetKind::SoundClip},
};
// Tested before kEndings, because both also end in ".json" and would otherwise count as text
// assets.
constexpr const char* kNotAssets[] = {".sprite.json", ".scene.json"};

bool EndsWith(std::string_view s, std::string_view e) {
  // Strictly longer, so a path that is nothing but the ending does not match and no asset gets an
  // empty path.
  return s.size() > e.size() && s.substr(s.size() - e.size()) == e;
}

std::string LastPart(const std::string& s) {
  auto p = s.rfind('/');
  return p == std::string::npos ? s : s.substr(p + 1);
}

nlohmann::json Meta(std::string_view meta, const std::string& name) {
  // No metadata reads as an empty object, so the lookups that follow fall back to their defaults.
  if (meta.empty()) return nlohmann::json::object();
  try {
    auto j = nlohmann::json::parse(meta);
    if (!j.is_object()) throw AssetError("metadata of '" + name + "' must be a JSON object");
    return j;
  } catch (const nlohmann::json::exception& e) {
    throw AssetError("metadata of '" + name + "' is not valid JSON: " + e.what());
  }
}

// A float of metadata: a number within the float range (beyond it, it would be read as an
// infinity).
float FloatOf(const nlohmann::json& v, const std::string& key) {
  if (!v.is_number()) throw AssetError("'" + key + "' must be a number");
  const double d = v.get<double>();
  // 1e39 is a valid double but lies beyond the float maximum of about 3.4e38, so it is refused
  // here. The negated comparison also refuses a NaN, which would slip through a plain "greater
  // than".
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    throw AssetError("'" + key + "' is " + v.dump() + ", outside the range of a float");
  return static_cast<float>(d);
}

template <class T, size_t N>
T Numbers(const nlohmann::json& j, const char* key, T fallback) {
  auto it = j.find(key);
  // Only a missing key gives the fallback; a key that is present with null or the wrong length
  // throws.
  if (it == j.end()) return fallback;
  if (!it->is_array() || it->size() != N)
    throw AssetError(std::string("'") + key + "' must be " + std::to_string(N) + " numbers");
  float v[N];
  for (size_t i = 0; i < N; ++i) v[i] = FloatOf((*it)[i], key);
  // Chosen at compile time, so T needs to accept only its own count of floats. Any N other than 2
  // reads v[3], so N must be 2 or 4.
  if constexpr (N == 2)
    return T{v[0], v[1]};
  else
    return T{v[0], v[1], v[2], v[3]};
}

}  // namespace

std::optional<AssetFileName> AssetFileFromPath(std::string_view filePath) {
  for (const char* e : kNotAssets)
    if (EndsWith(filePath, e)) return std::nullopt;
  for (const auto& e : kEndings)
    if (EndsWith(filePath, e.ending)) {
      std::string_view ending(e.ending);
      // "UI/Login.template.json" has 22 characters and its ending 14, which leaves the 8 of
      // "UI/Login".
      return AssetFileName{std::string(filePath.substr(0, filePath.size() - ending.size())), e.kind,
                           std::string(ending)};
    }
  return std::nullopt;
}

std::vector<std::string> EndingsOf(AssetKind kind) {
  std::vector<std::string> out;
  // Texture has no row of its own in the table: a ".png" path maps to Sprite, yet asking for
  // Texture must find the same files.
  for (const auto& e : kEndings)
    if (kind == AssetKind::Any || kind == e.kind ||
        (kind == AssetKind::Texture && e.kind == AssetKind::Sprite))
      out.push_back(e.ending);
  return out;
}

std::string MetadataEnding(AssetKind kind) { return kind == AssetKind::Sprite ? ".sprite.json" : ""; }

std::shared_ptr<Asset> DecodeAsset(AssetKind kind, const std::string& name, std::string bytes,
                                   std::string_view meta, const std::string& bundle,
                                   const std::vector<std::string>& dependencies) {
  std::shared_ptr<Asset> out;
  try {
    // Each case has to set out or throw, since SetName after the switch dereferences it; a new
    // kind needs a case here.
    switch (kind) {
      case AssetKind::TextAsset:
        out = std::make_shared<TextAsset>(std::move(bytes));
        break;
      case AssetKind::Texture:
        out = std::make_shared<Texture>(std::move(bytes));
        break;
      case AssetKind::Sprite: {
        auto m = Meta(meta, name);
        auto tex = std::make_shared<Texture>(std::move(bytes));
        // The sprite's texture is an asset too, and the SetName at the end reaches only the
        // sprite.
        tex->SetName(name);
        // Without metadata the sprite covers the whole texture (an empty rect), with its pivot in
        // the centre and 100 pixels per unit.
        out = std::make_shared<Sprite>(
            tex, Numbers<Rect, 4>(m, "rect", Rect{}), Numbers<Vector2, 2>(m, "pivot", Vector2{0.5f, 0.5f}),
            m.contains("pixelsPerUnit") ? FloatOf(m["pixelsPerUnit"], "pixelsPerUnit") : 100.f,
            Numbers<Vector4, 4>(m, "border", Vector4{}));
        break;
      }
      case AssetKind::Font: {
        auto m = Meta(meta, name);
        // Without a "name" in the metadata, "fonts/Title" is known as "Title".
        out = std::make_shared<Font>(std::move(bytes), m.value("name", LastPart(name)));
        break;
      }
      case AssetKind::SoundClip: {
        auto m = Meta(meta, name);
        // Must look at the bytes before the next line moves them away. Ogg pages start with
        // "OggS"; anything else, including fewer than four bytes, is passed on as "wav" for
        // SoundClip to check.
        std::string format = m.value("format", bytes.compare(0, 4, "OggS") == 0 ? "ogg" : "wav");
        out = std::make_shared<SoundClip>(std::move(bytes), std::move(format));
        break;
      }
      case AssetKind::Material: {
        auto j = nlohmann::json::parse(bytes);
        // A top level that is not an object makes value() throw, which the JSON handler below
        // turns into an AssetError.
        auto mat = std::make_shared<Material>(j.value("shader", "UI/Default"));
        if (auto f = j.find("floats"); f != j.end())
          for (const auto& [k, v] : f->items()) mat->SetFloat(k, FloatOf(v, "floats." + k));
        out = mat;
        break;
      }
      case AssetKind::ObjectTemplate:
        out = std::make_shared<ObjectTemplate>(ComponentRegistry::Parse(bytes, name), bundle, dependencies);
        break;
      case AssetKind::BundleManifest:
        out = BundleManifest::FromJson(bytes);
        break;
      case AssetKind::Any:
        throw AssetError("no asset kind given");
    }
  } catch (const nlohmann::json::exception& e) {
    throw AssetError("'" + name + "' is not valid: " + e.what());
  } catch (const AssetError& e) {
    // Helpers such as FloatOf know only the key, so the asset's name is added here.
    throw AssetError("'" + name + "': " + e.what());
  }
  out->SetName(name);
  return out;
}

}  // namespace engine
