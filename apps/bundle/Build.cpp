// brix-bundle build SRC OUT: content source -> the package's data/Bundles folder (content
// bundles, the bundle index, the platform manifest bundle, version.json) and, when the source
// has a Resources/ folder, the package's built-in resources.
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "Tool.h"
#include "VersionOrder.h"
#include "config/BrixStaticConfigData.h"
#include "core/AppConfig.h"
#include "engine/ComponentRegistry.h"
#include "engine/Format.h"
#include "engine/assets/AssetFiles.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/bundle/Bundle.h"
#include "resources/ContentLayout.h"
#include "resources/PathHash.h"

namespace brixtool {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using engine::AssetKind;

namespace {

// Build prints this for --help and appends it to its usage errors, so the rules it states must
// change together with the checks further down.
const char* kBuildHelp = R"(usage: brix-bundle build SRC OUT [--platform Android|iOS|Android,iOS]

Reads SRC/content.json and the asset files beside it and writes OUT/data/Bundles/: one bundle
per entry of "bundles", the bundle index "bundleindex", the platform manifest bundle ("Android"
or "iOS", or both for a package that serves both) and version.json. SRC/Resources/, when
present, is checked and copied to OUT/Resources/, replacing what was there.

A game (its Resources/ holds an app configuration, or a start scene with a BrixGameStarter)
must have Resources/scenes/Start.scene.json, Resources/scenes/Game.scene.json, the app
configuration of every platform built for (AndroidAppConfig.json, iOSAppConfig.json) and
Resources/BrixConfigs/BrixStaticConfig.json. Lua files must compile; every bundle pattern must
match a file; "version" is dot-separated numbers ("1.0.0").

content.json:
  {"version": "1.0.0", "asset_date": "2026-12-23", "askForUpdate": false,
   "bundles": [{"name": "ui", "assets": ["UI/**", "Images/*.png"]}]}

Asset kinds follow the file ending (.lua .txt .json .bytes: text; .png: sprite, with optional
.sprite.json metadata; .ttf .otf .ttc: font; .template.json: object template; .wav .ogg: sound;
.mat.json: material); the asset path is the file's path without it. Hidden files and folders,
backups and editor temporaries (".*", "*~", "*.swp", "*.swo", "#*#", "4913", "*.tmp") are never
content: no pattern matches them. A canvas at the top of a template or a scene without a
CanvasScaler is built with a warning: it would keep its size in pixels on every screen. A bundle depends on the
bundles holding the assets its templates reference. The same input gives the same bytes.
)";

// One content file claimed by a bundle. Its `file` becomes the entry name inside the bundle and
// its `assetPath` the key in the bundle's table of contents.
struct AssetFile {
  std::string file;  // relative to SRC, "/" separators
  std::string assetPath;
  AssetKind kind;
  std::string bundle;
  std::string meta;  // metadata JSON text, "" for none
};

// One entry of "bundles", filled in stages by Build: name and patterns from content.json,
// dependencies while the templates are checked, and the asset list last.
struct BundlePlan {
  std::string name;
  std::vector<std::string> globs;
  // These point into Build's `assets` vector, so they are taken only after its last push_back; a
  // later one could move the elements and leave the pointers dangling.
  std::vector<const AssetFile*> assets;
  // A set, so several references into the same bundle count once and the names come out in sorted
  // order, whatever order the templates are read in.
  std::set<std::string> dependencies;
};

// Gives the paths relative to `root`; a folder that does not exist gives an empty list, not an
// error.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> out;
  if (!fs::is_directory(root)) return out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    // The generic form uses "/" on Windows too, which the patterns, the "Resources/" test and the
    // entry names in the bundles rely on.
    std::string rel = it->path().lexically_relative(root).generic_string();
    if (EditorFile(rel)) {
      // Skipping the entry alone would not be enough: the iterator would still descend into the
      // folder and offer the files inside it.
      if (it->is_directory()) it.disable_recursion_pending();  // a hidden folder such as .git
      continue;
    }
    if (it->is_regular_file()) out.push_back(std::move(rel));
  }
  // The file system lists entries in no fixed order. Sorting here is what lets the same source
  // give the same bundle contents and report the same first error.
  std::sort(out.begin(), out.end());
  return out;
}

// The files Build writes itself beside the bundles. The comparison is exact; spellings that differ
// only in case, such as "android", are caught by the ClashingNames check in Build.
bool ReservedName(const std::string& n) {
  return n == "bundleindex" || n == "Android" || n == "iOS" || n == "version.json";
}

// Typed reads of a JSON file's keys whose failures name the file, the key and what it must be.
struct Keys {
  // The prefix places a key inside a nested object: prefix "bundles[2]." with key "name" is
  // reported as "bundles[2].name".
  std::string file, prefix;
  std::string Where(const std::string& key) const { return "'" + file + "': \"" + prefix + key + "\""; }
  template <class T>
  T Get(const Json& j, const std::string& key, const std::string& want,
        std::optional<T> fallback = {}) const {
    // The fallback covers only a missing key. A key that is present with the wrong type still
    // throws, so "askForUpdate": "yes" is an error and does not quietly become false.
    if (!j.contains(key)) {
      if (fallback) return *fallback;
      throw ToolError(Where(key) + " is missing; it must be " + want);
    }
    try {
      return j.at(key).get<T>();
    } catch (const nlohmann::json::exception&) {
      throw ToolError(Where(key) + " is " + j.at(key).type_name() + "; it must be " + want);
    }
  }
};

// Accepts "1.0.0" and "12"; refuses "", ".1", "1.", "1..0" and "1.0a". It looks at the form only:
// whether the number can be ordered against others is judged by WarnAboutVersionOrder.
bool IsNumericVersion(const std::string& v) {
  if (v.empty() || v.front() == '.' || v.back() == '.' || v.find("..") != std::string::npos) return false;
  return std::all_of(v.begin(), v.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

// Compiles a Lua file without running it, so a syntax error names its line at build time.
void CheckLua(const std::string& file, const std::string& bytes) {
  lua_State* L = luaL_newstate();
  if (!L) throw ToolError("out of memory");
  // The "@" marks the chunk name as a file name, so Lua's messages start with the file and line.
  // Mode "t" accepts source text only, so a precompiled chunk is refused.
  const int rc = luaL_loadbufferx(L, bytes.data(), bytes.size(), ("@" + file).c_str(), "t");
  // The message belongs to the Lua state, so it is copied before lua_close frees it; the throw
  // waits until after the close so that the state does not leak. An error value that is not text
  // gives the fixed wording.
  std::string why = rc == LUA_OK ? "" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot be compiled";
  lua_close(L);
  if (rc != LUA_OK) throw ToolError(why + " (fix the Lua syntax there)");
}

// Sorted, so the message does not depend on the order in which the components were registered.
std::string KnownKinds() {
  std::vector<std::string> names;
  for (const auto* info : engine::ComponentRegistry::All()) names.push_back(info->typeName);
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// A template or scene error, with the list of kinds when the kind was unknown.
std::string Explain(const std::string& what) {
  // This depends on the wording of the exception: if that text changes where it is thrown, the
  // list of kinds silently disappears from the message.
  if (what.find("unknown component kind") == std::string::npos) return what;
  return what + "; the component kinds are: " + KnownKinds();
}

// Decodes an asset the way the engine will, so bad content fails here and not on a phone.
void Check(const AssetFile& a, const std::string& bytes, bool game) {
  // Lua files leave here because CheckLua's messages already name the file through the chunk name;
  // the wrapping below would name it a second time.
  if (a.file.ends_with(".lua")) return CheckLua(a.file, bytes);
  try {
    // The decoded object is dropped, only the exception matters. The metadata takes part in
    // decoding, so `a.meta` must be complete before this call.
    engine::DecodeAsset(a.kind, a.assetPath, bytes, a.meta, a.bundle);
    if (game && a.assetPath == "BrixConfigs/BrixStaticConfig")
      brix::JsonTraits<brix::BrixStaticConfigData>::Read(bytes);
  } catch (const std::exception& e) {
    throw ToolError("'" + a.file + "': " + Explain(e.what()));
  }
}

// A sound's format follows its file ending; its length is read from the header here, once, so a
// clip whose header lies never reaches a bundle.
std::string SoundMeta(const AssetFile& a, const std::string& bytes) {
  const std::string format = a.file.ends_with(".ogg") ? "ogg" : "wav";
  try {
    engine::SoundClip clip(bytes, format);
    // The result takes the place of AssetFile::meta and so ends up as the "meta" of the sound in
    // its bundle's table of contents.
    return Json{{"format", format}, {"length", clip.length()}}.dump();
  } catch (const std::exception& e) {
    throw ToolError("'" + a.file + "': " + e.what());
  }
}

// Lists the direct dependencies of each bundle, with an empty list for a bundle that has none.
// Build stores the same content for each platform.
std::string ManifestBytes(const std::vector<BundlePlan>& bundles) {
  std::map<std::string, std::vector<std::string>> direct;
  for (const auto& b : bundles) direct[b.name] = {b.dependencies.begin(), b.dependencies.end()};
  return engine::BundleManifest(direct).ToJson();
}

struct ResourceFile {
  std::string file;  // relative to SRC/Resources
  std::string bytes;
};

// A game is started by the shell: its Resources/ hold an app configuration or a start scene with
// the start-up behaviour. Other sources (test content, bundles alone) need neither.
bool IsGame(const fs::path& src) {
  const fs::path r = src / "Resources";
  std::error_code ec;
  // Either configuration is enough, whichever platforms are being built. With the error code, a
  // path that cannot be examined counts as absent and does not throw.
  if (fs::exists(r / brix::AppConfig::ANDROID_FILE_NAME, ec) ||
      fs::exists(r / brix::AppConfig::iOS_FILE_NAME, ec))
    return true;
  const fs::path start = r / "scenes" / "Start.scene.json";
  // A plain text search, so a start scene with broken JSON can still mark the source as a game;
  // its syntax error is then reported by CheckResources.
  return fs::is_regular_file(start, ec) &&
         ReadFile(start.string()).find("\"BrixGameStarter\"") != std::string::npos;
}

// A canvas at the top of the scene without a CanvasScaler keeps its pixel size: drawn at full
// size on a smaller screen, cut off on a narrower one. The player runs such a screen, so this is
// a warning; `file` is a template (one top object) or a scene file (its "objects").
void WarnUnscaledRootCanvases(const std::string& file, const std::string& bytes, bool scene) {
  Json j;
  try {
    j = Json::parse(bytes);
  } catch (const nlohmann::json::exception&) {
    return;  // the template check reports it
  }
  // A template is wrapped in a list of one, so the loop below handles both forms alike. A scene
  // without "objects" gives an empty list and no warning.
  Json tops = scene ? j.value("objects", Json::array()) : Json::array({j});
  if (!tops.is_array()) return;
  for (const auto& o : tops) {
    if (!o.is_object() || !o.contains("components") || !o["components"].is_array()) continue;
    bool canvas = false, scaler = false;
    for (const auto& c : o["components"]) {
      const std::string type =
          c.is_object() && c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "";
      // Both flags are gathered over the whole component list before they are compared, so a
      // scaler listed before its canvas counts as well.
      canvas = canvas || type == "Canvas";
      scaler = scaler || type == "CanvasScaler";
    }
    if (canvas && !scaler)
      std::cerr
          << "brix-bundle build: warning: '" << file << "': the canvas '"
          << (o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "")
          << "' has no CanvasScaler, so it keeps its size in pixels on every screen; add {\"type\": "
             "\"CanvasScaler\", \"uiScaleMode\": \"ScaleWithScreenSize\", \"referenceResolution\": "
             "[1080, 1920], \"screenMatchMode\": \"Expand\"} after its Canvas (docs/content-guide.md)\n";
  }
}

// Reads and checks SRC/Resources: templates and scenes parse and their asset references lead
// somewhere (a built-in resource, or for scenes also a bundle asset); a game has what the
// start-up needs.
std::vector<ResourceFile> CheckResources(
    const fs::path& src, bool game, const std::vector<std::string>& platforms,
    const std::function<std::optional<AssetKind>(const std::string&)>& bundled) {
  std::vector<ResourceFile> out;
  const fs::path from = src / "Resources";
  // Returning before the list of required files is harmless for a game: IsGame finds its evidence
  // only inside this folder, so a game has one.
  if (!fs::is_directory(from)) return out;
  // The kind is part of the key, so two files that share an asset path but differ in kind are both
  // known. The set is complete before the first reference is checked, so the order of the files
  // does not matter.
  std::set<std::pair<std::string, AssetKind>> builtins;
  const auto files = FilesUnder(from);
  for (const auto& f : files)
    if (auto a = engine::AssetFileFromPath(f)) builtins.insert({a->assetPath, a->kind});
  auto checkReferences = [&](const engine::ParsedTemplate& t, bool scene) {
    for (const auto& r : engine::ComponentRegistry::AssetReferences(t)) {
      bool found = false;
      for (const auto& [p, k] : builtins)
        if (p == r.path && (r.kind == AssetKind::Any || r.kind == k)) found = true;
      // Only scenes may fall back on bundle assets; a built-in template has to find what it
      // references among the built-in resources.
      if (!found && scene)
        if (auto k = bundled(r.path))
          found = r.kind == AssetKind::Any || r.kind == *k ||
                  (r.kind == AssetKind::Texture && *k == AssetKind::Sprite);
      if (!found)
        throw ToolError("object '" + r.objectPath + "', field '" + r.field + "': no " +
                        (scene ? "built-in resource or bundle asset " : "built-in ") +
                        engine::AssetKindName(r.kind) + " '" + r.path + "' (fix the path or add the file)");
    }
  };
  for (const auto& f : files) {
    // Each file is read and returned, also one that none of the branches below checks, because
    // WriteResources copies exactly this list.
    std::string bytes = ReadFile((from / f).string());
    auto a = engine::AssetFileFromPath(f);
    try {
      if (a && a->kind == AssetKind::ObjectTemplate) {
        checkReferences(*engine::ComponentRegistry::Parse(bytes, a->assetPath), false);
        WarnUnscaledRootCanvases("Resources/" + f, bytes, false);
      } else if (f.size() > 11 && f.ends_with(".scene.json")) {
        // The size test before this asks for more than the 11 characters of ".scene.json", so a
        // file with nothing in front of the ending is not taken for a scene.
        for (const auto& root : engine::ComponentRegistry::ParseScene(bytes, f)) checkReferences(*root, true);
        WarnUnscaledRootCanvases("Resources/" + f, bytes, true);
      } else if (f == brix::AppConfig::ANDROID_FILE_NAME || f == brix::AppConfig::iOS_FILE_NAME) {
        brix::JsonTraits<brix::AppConfig>::Read(bytes);
      } else if (f == "BrixConfigs/BrixStaticConfig.json") {
        brix::JsonTraits<brix::BrixStaticConfigData>::Read(bytes);
      }
    } catch (const std::exception& e) {
      throw ToolError("'Resources/" + f + "': " + Explain(e.what()));
    }
    // The bytes are moved, so this must stay after the last check that reads them.
    out.push_back({f, std::move(bytes)});
  }
  // Sources that are not games are finished here: what they contain has been checked, but no
  // particular file is required of them.
  if (!game) return out;
  std::set<std::string> have(files.begin(), files.end());
  struct Need {
    std::string file, why;
  };
  std::vector<Need> needs = {
      {"scenes/Start.scene.json", "the start scene, loaded first; it holds the BrixGameStarter"},
      {"scenes/Game.scene.json",
       "the scene \"Game\", loaded when the update is done; it holds the BrixLuaEngine"},
      {"BrixConfigs/BrixStaticConfig.json",
       "the built-in static configuration: texts and fonts by language"}};
  // One configuration per requested platform: with "Android,iOS" both files are needed, although
  // one alone was enough for IsGame.
  for (const auto& p : platforms)
    needs.push_back({p == "iOS" ? brix::AppConfig::iOS_FILE_NAME : brix::AppConfig::ANDROID_FILE_NAME,
                     "the " + p + " app configuration (GameIdentifier, VERSION, ...)"});
  for (const auto& n : needs)
    if (!have.count(n.file))
      throw ToolError("'" + (src / "Resources" / n.file).string() + "' is missing: add " + n.why +
                      " (brix-bundle new DIR writes a complete example)");
  return out;
}

// OUT/Resources becomes exactly the source's Resources: files removed there go here too.
void WriteResources(const fs::path& out, const std::vector<ResourceFile>& files, bool hasResources) {
  // A source without Resources/ leaves an existing OUT/Resources untouched; a source with an empty
  // one clears it.
  if (!hasResources) return;
  fs::remove_all(out / "Resources");
  for (const auto& f : files) WriteFileAtomic((out / "Resources" / f.file).string(), f.bytes);
}

// A build over an earlier one whose version players would not take for newer: publish will refuse
// it, and a package with it does not replace the installed content.
void WarnAboutVersionOrder(const std::string& version, const std::string& earlierVersionFile) {
  // A version that cannot be ordered at all gets its own warning, and there is then no point in
  // comparing it with the earlier build.
  if (!VersionNumber(version)) {
    std::cerr << "brix-bundle build: warning: " << VersionOrderProblem(version, {}) << "\n";
    return;
  }
  std::string earlier;
  try {
    if (fs::exists(earlierVersionFile))
      earlier = Json::parse(ReadFile(earlierVersionFile)).value("version", "");
  } catch (const nlohmann::json::exception&) {
    // An earlier version.json that is not valid JSON only means there is nothing to compare with;
    // the build is about to replace it anyway.
    return;
  }
  // Rebuilding the same version is ordinary work and gives no warning.
  if (earlier.empty() || earlier == version) return;
  if (std::string why = VersionOrderProblem(version, {earlier}, "the version built here before");
      !why.empty())
    std::cerr << "brix-bundle build: warning: " << why << "; publish refuses it\n";
}

}  // namespace

// Writes one bundle as a zip: "bundle.json" describes the name, the dependencies and the assets,
// and the other entries hold the assets' bytes. `metaOf` is keyed by asset path and its texts must
// be valid JSON.
void WriteBundle(const std::string& path, const std::string& name,
                 const std::vector<std::string>& dependencies, const std::vector<BundleAsset>& assets,
                 const std::map<std::string, std::string>& metaOf) {
  Json toc;
  toc["name"] = name;
  toc["dependencies"] = dependencies;
  Json list = Json::object();
  std::vector<ZipEntry> entries;
  for (const auto& [assetPath, entry, kind, bytes] : assets) {
    Json a{{"kind", engine::AssetKindName(kind)}, {"entry", entry}};
    // Parsed again so that the metadata sits in bundle.json as a nested object and not as a quoted
    // string.
    if (auto m = metaOf.find(assetPath); m != metaOf.end()) a["meta"] = Json::parse(m->second);
    list[assetPath] = std::move(a);
    // Images and sounds are compressed already.
    bool compress = kind != AssetKind::Sprite && kind != AssetKind::SoundClip;
    entries.push_back({entry, bytes, compress});
  }
  toc["assets"] = std::move(list);
  std::sort(entries.begin(), entries.end(),
            [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  // Inserted after the sort so that the table of contents stays the first entry, whatever the
  // assets are called.
  entries.insert(entries.begin(), ZipEntry{"bundle.json", toc.dump(1, '\t') + "\n", true});
  WriteZip(path, entries);
}

// Runs in two halves: everything up to CheckResources reads and checks, and only then is OUT
// changed. A new check belongs in the first half, so that a bad source leaves the earlier build in
// place.
int Build(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::string platformList = "Android";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kBuildHelp;
      return 0;
    }
    if (args[i] == "--platform" && i + 1 < args.size()) {
      platformList = args[++i];
    } else if (args[i].starts_with("--")) {
      throw UsageError("unknown option '" + args[i] + "'\n" + kBuildHelp);
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) throw UsageError(std::string("expected SRC and OUT\n") + kBuildHelp);
  std::vector<std::string> platforms;
  // For "Android,iOS" the first comma is at 7, giving "Android"; the next part starts at 8 and
  // runs to the end at 11, giving "iOS". The "<=" turns an empty list or a trailing comma into an
  // empty name, which the check below refuses.
  for (size_t at = 0; at <= platformList.size();) {
    size_t end = std::min(platformList.find(',', at), platformList.size());
    platforms.push_back(platformList.substr(at, end - at));
    at = end + 1;
  }
  for (const auto& p : platforms)
    if (p != "Android" && p != "iOS") throw ToolError("--platform must be Android, iOS or Android,iOS");
  const fs::path src = positional[0], out = positional[1];
  const std::string contentFile = (src / "content.json").string();

  Json content;
  try {
    content = Json::parse(ReadFile(contentFile));
  } catch (const nlohmann::json::exception& e) {
    throw ToolError("'" + contentFile + "' is not valid JSON: " + e.what());
  }
  std::vector<BundlePlan> bundles;
  std::string version, assetDate;
  bool askForUpdate = false;
  {
    const Keys keys{contentFile};
    if (!content.is_object()) throw ToolError("'" + contentFile + "' must hold a JSON object");
    version = keys.Get<std::string>(content, "version", "a string such as \"1.0.0\"");
    assetDate = keys.Get<std::string>(content, "asset_date", "a string", std::string());
    askForUpdate = keys.Get<bool>(content, "askForUpdate", "true or false", false);
    if (!content.contains("bundles") || !content["bundles"].is_array())
      throw ToolError("'" + contentFile +
                      "': \"bundles\" must be a list of {\"name\": ..., \"assets\": [...]}");
    for (size_t i = 0; i < content["bundles"].size(); ++i) {
      const Json& b = content["bundles"][i];
      // Built for each entry, so an error says which one it means; the count starts at 0.
      const Keys at{contentFile, "bundles[" + std::to_string(i) + "]."};
      if (!b.is_object())
        throw ToolError(at.Where("") + " must be a JSON object with \"name\" and \"assets\"");
      BundlePlan plan;
      plan.name = at.Get<std::string>(b, "name", "a string");
      plan.globs = at.Get<std::vector<std::string>>(b, "assets", "a list of file patterns such as \"UI/**\"");
      bundles.push_back(std::move(plan));
    }
  }
  if (!IsNumericVersion(version))
    throw ToolError("'" + contentFile + "': \"version\" is \"" + version +
                    "\"; it must be numbers separated by dots, such as \"1.0.0\"");
  std::set<std::string> names;
  std::map<uint32_t, std::string> bundleHashes;
  for (const auto& b : bundles) {
    if (!brix::content::BundleFileName::Parse(b.name) || ReservedName(b.name))
      throw ToolError("'" + contentFile + "': the bundle name '" + b.name +
                      "' cannot be used (a bundle name is a relative path of plain names: no \"..\", "
                      "no device name such as CON or NUL, no name ending in a dot or a space, none of "
                      "\\ : < > \" | ? *, and not a name the build or the update writes)");
    if (!names.insert(b.name).second)
      throw ToolError("'" + contentFile + "': the bundle '" + b.name + "' is listed twice");
    // emplace keeps the first name when the hash is already there, so the message can show both.
    // Asset paths have a map of their own below: a bundle and an asset may share a hash.
    if (auto [it, added] = bundleHashes.emplace(brix::PathHash(b.name), b.name); !added)
      throw ToolError("'" + contentFile + "': the bundle names '" + it->second + "' and '" + b.name +
                      "' have the same path hash");
  }
  {
    // Bundles are files beside the index and the platform manifests: "UI" and "ui", or "android",
    // are one file on a Mac or a Windows machine.
    std::vector<std::string> files = {"bundleindex", "Android", "iOS"};
    for (const auto& b : bundles) files.push_back(b.name);
    if (auto clash = brix::content::ClashingNames(files))
      throw ToolError("'" + contentFile + "': the bundle name '" + clash->second + "' and " +
                      (ReservedName(clash->first) ? "the built file '" : "the bundle name '") + clash->first +
                      "' would be one file where case or Unicode normalisation is not told apart (Windows, "
                      "macOS): rename one");
  }

  const bool game = IsGame(src);

  // Which file goes into which bundle.
  std::vector<AssetFile> assets;
  // Holds positions in `assets`, not pointers, because the vector is still growing. Being a sorted
  // map, it also fixes the order of the lines in the bundle index.
  std::map<std::string, size_t> byPath;
  std::map<uint32_t, std::string> hashes;
  const auto files = FilesUnder(src);
  std::set<std::string> fileSet(files.begin(), files.end());
  // Collected while the files are matched and compared with the patterns afterwards, to find those
  // that matched nothing.
  std::set<std::pair<std::string, std::string>> matched;  // bundle, pattern
  for (const auto& f : files) {
    // These stay out of the bundles even when a pattern such as "**" would match them.
    if (f == "content.json" || f.starts_with("Resources/")) continue;
    const BundlePlan* owner = nullptr;
    for (const auto& b : bundles)
      for (const auto& g : b.globs)
        if (GlobMatch(g, f)) {
          // The loops go on after the first match: a later bundle that matches too must be
          // noticed, and the other patterns of this bundle must also be marked as used.
          // Overlapping patterns within one bundle are allowed.
          matched.insert({b.name, g});
          if (owner && owner != &b)
            throw ToolError("'" + f + "' is matched by the bundles '" + owner->name + "' and '" + b.name +
                            "'");
          owner = &b;
        }
    if (!owner) continue;
    // Told before anything is read: the player would refuse the entry, and the build would hold
    // it in memory several times over.
    if (const uintmax_t size = fs::file_size(src / f); size > engine::Bundle::kMaxEntrySize)
      throw ToolError(
          engine::Format("'{0}' is {1:F1} MiB; the player refuses bundle entries over {2} MiB: split "
                         "it or make it smaller",
                         f, static_cast<double>(size) / (1 << 20), engine::Bundle::kMaxEntrySize >> 20));
    if (f.ends_with(".sprite.json")) continue;  // read with its image
    auto a = engine::AssetFileFromPath(f);
    if (!a) throw ToolError("'" + f + "': no asset kind has this file ending");
    if (a->assetPath.find(':') != std::string::npos)
      throw ToolError("'" + f + "': an asset path cannot contain ':' (the bundle index separates with it)");
    if (auto it = byPath.find(a->assetPath); it != byPath.end())
      throw ToolError("'" + f + "' and '" + assets[it->second].file + "' have the same asset path '" +
                      a->assetPath + "'");
    if (auto [it, added] = hashes.emplace(brix::PathHash(a->assetPath), f); !added)
      throw ToolError("'" + f + "' and '" + it->second + "' have asset paths with the same path hash");
    AssetFile af{f, a->assetPath, a->kind, owner->name, {}};
    if (auto metaEnding = engine::MetadataEnding(a->kind);
        !metaEnding.empty() && fileSet.count(a->assetPath + metaEnding)) {
      // For "Images/a.png" the asset path "Images/a" plus the ending gives "Images/a.sprite.json".
      // It is looked up among all source files, so the metadata is found even when no pattern
      // matches it.
      af.meta = ReadFile((src / (a->assetPath + metaEnding)).string());
      try {
        // Parsing and writing it out again drops the layout, so changes in white space alone do
        // not change the bundle.
        af.meta = Json::parse(af.meta).dump();
      } catch (const nlohmann::json::exception& e) {
        throw ToolError("'" + a->assetPath + metaEnding + "' is not valid JSON: " + e.what());
      }
    }
    // The size before the push_back is the position the new asset is about to get.
    byPath[a->assetPath] = assets.size();
    assets.push_back(std::move(af));
  }

  for (const auto& b : bundles)
    for (const auto& g : b.globs)
      if (!matched.count({b.name, g}))
        throw ToolError("'" + contentFile + "': the pattern \"" + g + "\" of the bundle '" + b.name +
                        "' matches no file under '" + src.string() + "' (fix the pattern or remove it)");

  // Check every asset; templates give the dependencies.
  std::map<std::string, std::string> bytesOf;
  // A second pass, because a template may reference an asset whose file comes later in the order;
  // `byPath` has to be complete first.
  for (auto& a : assets) {
    std::string bytes = ReadFile((src / a.file).string());
    // Must come before Check, which hands the metadata to the decoder.
    if (a.kind == AssetKind::SoundClip) a.meta = SoundMeta(a, bytes);
    Check(a, bytes, game);
    if (a.kind == AssetKind::ObjectTemplate) {
      WarnUnscaledRootCanvases(a.file, bytes, false);
      auto t = engine::ComponentRegistry::Parse(bytes, a.assetPath);
      for (const auto& r : engine::ComponentRegistry::AssetReferences(*t)) {
        // Bundled templates are resolved against bundle assets only; a built-in resource with the
        // same path does not satisfy the reference.
        auto it = byPath.find(r.path);
        const std::string where = "'" + a.file + "', object '" + r.objectPath + "', field '" + r.field + "'";
        if (it == byPath.end()) throw ToolError(where + ": no bundle holds the asset '" + r.path + "'");
        const AssetFile& target = assets[it->second];
        const bool textureOfSprite = r.kind == AssetKind::Texture && target.kind == AssetKind::Sprite;
        if (r.kind != AssetKind::Any && r.kind != target.kind && !textureOfSprite)
          throw ToolError(where + ": '" + r.path + "' is a " + engine::AssetKindName(target.kind) +
                          ", not a " + engine::AssetKindName(r.kind));
        // A reference within the same bundle adds nothing, so a bundle does not come to depend on
        // itself. A template in "ui" that uses a sprite in "common" adds "common" to the
        // dependencies of "ui".
        if (target.bundle != a.bundle)
          for (auto& b : bundles)
            if (b.name == a.bundle) b.dependencies.insert(target.bundle);
      }
    }
    bytesOf[a.assetPath] = std::move(bytes);
  }
  for (auto& b : bundles)
    for (const auto& a : assets)
      if (a.bundle == b.name) b.assets.push_back(&a);

  const auto resources =
      CheckResources(src, game, platforms, [&](const std::string& path) -> std::optional<AssetKind> {
        auto it = byPath.find(path);
        if (it == byPath.end()) return std::nullopt;
        return assets[it->second].kind;
      });

  const fs::path dir = out / "data" / "Bundles";
  // Has to run before the folder is removed, since it reads the version.json of the earlier build
  // from there.
  WarnAboutVersionOrder(version, (dir / "version.json").string());
  // Clearing the folder keeps bundles that were renamed or dropped since the earlier build out of
  // the package.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Made from the direct dependencies of all the bundles. The loop below asks it for the list each
  // bundle carries in its own table of contents.
  engine::BundleManifest manifest([&] {
    std::map<std::string, std::vector<std::string>> direct;
    for (const auto& b : bundles) direct[b.name] = {b.dependencies.begin(), b.dependencies.end()};
    return direct;
  }());
  std::vector<std::string> written;
  for (const auto& b : bundles) {
    std::vector<BundleAsset> entries;
    std::map<std::string, std::string> metaOf;
    for (const auto* a : b.assets) {
      entries.emplace_back(a->assetPath, a->file, a->kind, bytesOf[a->assetPath]);
      // Empty metadata is left out because WriteBundle parses each text it finds here, and an
      // empty text is not JSON.
      if (!a->meta.empty()) metaOf[a->assetPath] = a->meta;
    }
    WriteBundle((dir / b.name).string(), b.name, manifest.GetAllDependencies(b.name), entries, metaOf);
    written.push_back(b.name);
  }
  std::string index;
  // One line for each asset, such as "UI/menu:ui". The ":" separates the two parts, which is why
  // asset paths containing one were refused above.
  for (const auto& [path, i] : byPath) index += path + ":" + assets[i].bundle + "\n";
  WriteBundle((dir / "bundleindex").string(), "bundleindex", {},
              {{"bundleindex", "bundleindex.txt", AssetKind::TextAsset, index}}, {});
  written.push_back("bundleindex");
  for (const auto& platform : platforms) {
    WriteBundle((dir / platform).string(), platform, {},
                {{engine::BundleManifest::kManifestObjectName, "BundleManifest.manifest.json",
                  AssetKind::BundleManifest, ManifestBytes(bundles)}},
                {});
    written.push_back(platform);
  }

  Json v;
  v["version"] = version;
  v["asset_date"] = assetDate;
  v["askForUpdate"] = askForUpdate;
  Json list = Json::array();
  // `written` holds the content bundles in the order of content.json, then the index, then the
  // platform manifests; version.json keeps that order and does not list itself.
  for (const auto& name : written) {
    // Read back from disk, so the digest and the size describe the finished files. This is why
    // version.json can only be written after the bundles.
    const std::string bytes = ReadFile((dir / name).string());
    list.push_back({{"bundle_name", std::string(brix::content::kBundlesFolder) + name},
                    {"md5", Md5Hex(bytes)},
                    {"size", bytes.size()}});
  }
  v["bundles"] = std::move(list);
  WriteFileAtomic((dir / "version.json").string(), v.dump());
  // Writes the bytes that CheckResources read and checked, without reading the source files a
  // second time.
  WriteResources(out, resources, fs::is_directory(src / "Resources"));
  std::cout << "built " << bundles.size() << " bundles (" << assets.size() << " assets), version " << version
            << " into " << dir.string() << "\n";
  return 0;
}

}  // namespace brixtool
