// The resource manager as scripts see it, each as a global of its own name.
#include "resources/LuaExports.h"

#include "engine/Asset.h"
#include "luabind/ExportClass.h"
#include "resources/BrixResMgr.h"

namespace brix {
namespace {

using luab::ExportClass;

// Calling an empty std::function throws, so the test is needed for a process in which no script
// host has set scriptLocation. ReportMissing leaves an empty location out of its message.
std::string CallerLocation() {
  return BrixResMgr::scriptLocation ? BrixResMgr::scriptLocation() : std::string();
}

void RegisterResMgr(luab::State& s) {
  ExportClass<BrixResMgr>(s, "BrixResMgr", "Loads assets, object templates and script code by path.")
      .Base<engine::Behaviour>()
      .StaticProperty(
          "Inst", +[] { return BrixResMgr::Inst(); }, "The resource manager.")
      .Property("DEBUG_BUNDLE", &BrixResMgr::DEBUG_BUNDLE, "Not read by the shell; for scripts.")
      .Method("IsInited", &BrixResMgr::IsInited, "Between Init and ClearAll.")
      .Method("Init", &BrixResMgr::Init,
              "Starts the agent on the package's (true) or the writable data folder's bundles: "
              "Init(fromStreamingPath); an error line when already initialised.")
      .Method("ClearAll", &BrixResMgr::ClearAll, "Releases every bundle and asset; Init may run again.")
      .Property("FromStreamingPath", &BrixResMgr::FromStreamingPath,
                "Whether the bundles come from the package data folder.")
      .Method("Instantiate", &BrixResMgr::Instantiate,
              "A new copy of the object template at a path: Instantiate(path).")
      .Method(
          "LoadAsset",
          +[](BrixResMgr& m, const std::string& path) {
            auto asset = m.LoadAsset(path, engine::AssetKind::Any);
            // The manager's LoadAsset has already counted the miss, so the count argument stays at
            // its default of false; passing true would count one miss twice.
            if (!asset) BrixResMgr::ReportMissing(path, "BrixResMgr.LoadAsset", CallerLocation());
            return asset;
          },
          "The asset at a path, or nil: LoadAsset(path).")
      .Method(
          "LoadAssetAsync",
          +[](BrixResMgr& m, const std::string& path, std::function<void(engine::Asset*)> cb) {
            // This goes to the agent directly, past the manager's LoadAsset with its log line and
            // count. The script's location is captured now, while the script is making the call,
            // because by the time the callback runs another script, or none, may be running.
            m.agent().LoadAssetAsync(
                path, engine::AssetKind::Any,
                [cb = std::move(cb), path, where = CallerLocation()](engine::Ref<engine::Asset> a) {
                  // Passing true raises the count that the manager's LoadAsset raises on the
                  // synchronous route.
                  if (!a) BrixResMgr::ReportMissing(path, "BrixResMgr.LoadAssetAsync", where, true);
                  // The callback may be empty; a miss has been reported by then all the same.
                  if (cb) cb(a.get());
                });
          },
          "Calls back once, callback(asset), with the asset at a path or nil: LoadAssetAsync(path, "
          "callback).")
      .Method(
          "LoadLuaCode",
          +[](BrixResMgr& m, const std::string& path) -> std::optional<std::string> {
            auto code = m.LoadLuaCode(path);
            if (!code) return std::nullopt;
            // Built from the byte range and not from a C string, so zero bytes inside a chunk are
            // kept.
            return std::string(code->begin(), code->end());
          },
          "The text of the script chunk LuaScripts/<path>, or nil: LoadLuaCode(path).");
}

}  // namespace

// Only the function's address is stored here; the class is exported to a script state when that
// function is called with it.
void AddResourcesLuaExports(luab::Registrars& out) { out["BrixResMgr"] = &RegisterResMgr; }

}  // namespace brix
