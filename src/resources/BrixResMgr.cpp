/*
 * Hands loads by path to one agent, the bundle manager made when the singleton is created, and
 * keeps the state around it: whether it is started, which folder was chosen and how many loads
 * found nothing. After Init, a second Init is refused until ClearAll. Instantiate goes through
 * LoadAsset and so shares its logging and counting, while LoadLuaCode goes straight to the agent.
 */
#include "resources/BrixResMgr.h"

#include "engine/Log.h"
#include "engine/assets/ObjectTemplate.h"
#include "resources/BrixReleaseBundleManager.h"

namespace brix {

using engine::Log;

void BrixResMgr::InitOnCreate() { resAgent = std::make_unique<BrixReleaseBundleManager>(); }

void BrixResMgr::Init(bool fromStreamingPath) {
  if (inited) {
    Log::Error("已经初始化过了，请先调用ClearAll()方法清理资源！");
    return;
  }
  // Both fields are set before the agent starts, so code run by its Init already sees them.
  inited = true;
  fromStreamingPath_ = fromStreamingPath;
  resAgent->Init();
}

void BrixResMgr::ClearAll() {
  resAgent->ClearAll();
  inited = false;
}

engine::Ref<engine::Asset> BrixResMgr::LoadAsset(const std::string& path, engine::AssetKind kind) {
  auto result = resAgent->LoadAsset(path, kind);
  std::string text;
  if (auto* a = result.get()) text = a->name() + " (" + engine::AssetKindName(a->kind()) + ")";
  Log::InfoF("LoadPath: {0}, asset: {1}", path, text);
  // A miss on an empty path is logged like the others but left out of the count.
  if (!result && !path.empty()) ++missingAssets_;
  return result;
}

void BrixResMgr::ReportMissing(const std::string& path, const std::string& what, const std::string& where,
                               bool count) {
  if (count) ++missingAssets_;
  Log::ErrorF("{0}: no asset at '{1}'{2}", what, path,
              where.empty() ? std::string() : " (called from " + where + ")");
}

engine::SceneObject* BrixResMgr::Instantiate(const std::string& path) {
  auto tmpl = LoadAsset<engine::ObjectTemplate>(path);
  if (!tmpl) throw BrixResError("Instantiate: no object template at '" + path + "'");
  return tmpl->Instantiate(nullptr);
}

std::optional<std::vector<uint8_t>> BrixResMgr::LoadLuaCode(const std::string& path) {
  return resAgent->LoadLuaCode(path);
}

}  // namespace brix
