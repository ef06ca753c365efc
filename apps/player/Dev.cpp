#include "player/Dev.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "bundle/Tool.h"
#include "engine/App.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/bundle/Bundle.h"
#include "resources/BrixResMgr.h"
#include "script/BrixLuaEngine.h"

namespace player {

namespace fs = std::filesystem;

namespace {

// Bundle name -> MD5 of a version file; empty when there is none or it does not parse.
std::map<std::string, std::string> Bundles(const std::string& versionFile) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::is_regular_file(versionFile, ec)) return out;
  try {
    auto j = nlohmann::json::parse(engine::ReadFileText(versionFile));
    for (const auto& b : j.at("bundles"))
      out[b.at("bundle_name").get<std::string>()] = b.at("md5").get<std::string>();
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

// The names of the objects a scene file puts at the top of its scene.
std::set<std::string> SceneFileRoots(const std::string& package, const std::string& scene) {
  std::set<std::string> out;
  try {
    auto j =
        nlohmann::json::parse(engine::ReadFileText(package + "/Resources/scenes/" + scene + ".scene.json"));
    for (const auto& o : j.at("objects"))
      if (o.contains("name") && o["name"].is_string()) out.insert(o["name"].get<std::string>());
  } catch (const std::exception&) {
  }
  return out;
}

}  // namespace

DevContent::DevContent(std::string source, std::string package)
    : source_(std::move(source)), package_(std::move(package)) {}

bool DevContent::IsSource(const std::string& folder) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(folder) / "content.json", ec);
}

std::string DevContent::CacheFor(const std::string& source) {
  const fs::path abs = fs::weakly_canonical(fs::absolute(source));
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : "/tmp") + "/.cache";
  std::ostringstream name;
  name << abs.filename().string() << "-" << std::hex << std::hash<std::string>{}(abs.string());
  return base + "/brix/dev/" + name.str();
}

std::map<std::string, DevContent::Stamp> DevContent::Scan() const {
  std::map<std::string, Stamp> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(source_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // What a build leaves out does not call for one: an editor's swap file, backup or atomic-save
    // temporary comes and goes with every save.
    if (brixtool::EditorFile(it->path().lexically_relative(source_).generic_string())) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    out[it->path().string()] = {it->last_write_time(ec), it->file_size(ec)};
  }
  return out;
}

std::string DevContent::Build() {
  built_ = Scan();
  try {
    brixtool::Build({source_, package_, "--platform", "Android,iOS"});
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

void DevContent::PrepareInstall(const std::string& data) const {
  const auto built = Bundles(package_ + "/data/Bundles/version.json");
  if (!built.empty() && built == Bundles(data + "/Bundles/version.json")) return;
  std::error_code ec;
  fs::remove(data + "/Bundles/version.json", ec);
  fs::remove(data + "/BrixConfigs/BrixStaticConfig.json", ec);
}

bool DevContent::Poll(const std::string& data) {
  if (Scan() == built_) return false;
  if (std::string why = Build(); !why.empty()) {
    engine::Log::ErrorF("brix-player: the content in '{0}' does not build: {1}", source_, why);
    return false;
  }
  // The changed bundles go into the data folder beside the running game's; files the game has
  // open stay readable until it lets them go.
  const auto built = Bundles(package_ + "/data/Bundles/version.json");
  const auto installed = Bundles(data + "/Bundles/version.json");
  for (const auto& [name, md5] : built) {
    auto it = installed.find(name);
    if (it == installed.end() || it->second != md5)
      engine::WriteFileAtomic(data + "/" + name, engine::ReadFileText(package_ + "/data/" + name));
  }
  engine::WriteFileAtomic(data + "/Bundles/version.json",
                          engine::ReadFileText(package_ + "/data/Bundles/version.json"));

  // The new scripts start in a new environment while the running one waits aside with its
  // screens hidden: when the new entry chunk fails, what it made goes and the game goes on with
  // the scripts and the screens it had. What the scripts put at the top of the scene (their
  // screens) is theirs; the scene file's own objects stay either way.
  engine::App* app = engine::App::Get();
  std::set<std::string> sceneFile;
  if (app) sceneFile = SceneFileRoots(package_, app->activeScene().name());
  auto scriptRoots = [&] {
    std::vector<engine::Ref<engine::SceneObject>> out;
    if (app)
      for (const auto& root : app->activeScene().roots())
        if (!sceneFile.count(root->name())) out.emplace_back(root.get());
    return out;
  };
  auto destroy = [&](std::vector<engine::Ref<engine::SceneObject>>& objects) {
    for (auto& o : objects)
      if (o && app) app->DestroyImmediate(o.get());
  };
  std::vector<engine::Ref<engine::SceneObject>> previous = scriptRoots(), hidden;
  for (auto& o : previous)
    if (o->activeSelf()) {
      o->SetActive(false);
      hidden.push_back(o);
    }
  brix::BrixLuaEngine* lua = brix::BrixLuaEngine::Inst();
  brix::BrixLuaEngine::Environment running;
  if (lua) running = lua->TakeEnvironment();
  // Assets already handed to the scene stay usable; the next loads read the new bundles.
  engine::Bundle::UnloadAllBundles(false);
  if (brix::BrixResMgr* res = brix::BrixResMgr::GetInstance(); res && res->IsInited()) {
    res->ClearAll();
    res->Init(false);
  }
  if (!lua) {
    destroy(previous);
  } else {
    lua->StartLuaEngine();
    if (lua->mainFailed() && running.lua && !running.mainFailed) {
      auto made = scriptRoots();
      std::erase_if(made, [&](const auto& o) {
        return std::find(previous.begin(), previous.end(), o) != previous.end();
      });
      destroy(made);
      lua->PutEnvironment(std::move(running));
      for (auto& o : hidden)
        if (o) o->SetActive(true);
      engine::Log::ErrorF(
          "brix-player: the new LuaScripts/Main.lua failed (the error is above); the game goes on with "
          "the scripts it had until the next save");
      return true;
    }
    destroy(previous);
    if (running.lua) running.lua->Close();
  }
  engine::Log::InfoF("brix-player: reloaded the content of '{0}'", source_);
  return true;
}

}  // namespace player
