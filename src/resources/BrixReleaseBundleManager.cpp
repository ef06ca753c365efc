/*
 * Finds the bundle that holds an asset through a text index, loads that bundle after its
 * dependencies, and then takes the asset out of it, either at once or over frames. Init comes
 * first, since it fills the manifest and the index that the lookups read. Both ways of loading
 * share the tables of assets, bundles and pending loads, so each can use what the other has loaded
 * or started. A table entry counts as held only while its Ref still yields an object. ClearAll
 * empties all tables except the pending loads, so Init has to run again afterwards.
 */
#include "resources/BrixReleaseBundleManager.h"

#include "engine/Device.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/bundle/Worker.h"
#include "resources/BrixResMgr.h"
#include "resources/ContentLayout.h"
#include "resources/PathHash.h"

namespace brix {

using engine::Log;

namespace {
// A bundle name comes from downloaded content (the index, the manifest): the same rule as the
// update's, so whatever the update installs below Bundles/ loads.
bool SafeBundleName(const std::string& n) { return content::BundleFileName::Parse(n).has_value(); }
}  // namespace

void BrixReleaseBundleManager::Init() {
  InitAndLoadManifestFile();
  InitAndLoadIndexFile();
}

// The root is chosen on each call, so a change of FromStreamingPath takes effect with the next
// load; with no BrixResMgr instance it is the data path. The folder constant and the name are
// joined without a separator, so the constant has to end in one. The name is not checked here:
// callers apply SafeBundleName before they open the path.
std::string BrixReleaseBundleManager::BundlePath(const std::string& bundleName) const {
  const auto& d = engine::device();
  const bool streaming = BrixResMgr::GetInstance() && BrixResMgr::GetInstance()->FromStreamingPath();
  const std::string root = streaming ? d.StreamingPath() : d.dataPath;
  return root + "/" + std::string(content::kBundlesFolder) + bundleName;
}

// The table entry goes together with the unload; otherwise a later LoadBundleSync could hand out
// the unloaded bundle. Pass false for withObjects when something loaded from the bundle stays in
// use, as the manifest does, and true when nothing does, as with the index text once it is parsed.
void BrixReleaseBundleManager::Release(const std::string& bundleName, engine::Bundle* bundle,
                                       bool withObjects) {
  if (bundle) bundle->Unload(withObjects);
  _bundles.erase(PathHash(bundleName));
}

void BrixReleaseBundleManager::InitAndLoadManifestFile() {
  const std::string name = content::PlatformFolder();
  auto bundle = LoadBundleSync(name);
  if (!bundle) throw BrixResError("the platform manifest bundle '" + name + "' cannot be loaded");
  _manifest = bundle->LoadAsset<engine::BundleManifest>(engine::BundleManifest::kManifestObjectName);
  Release(name, bundle.get(), false);
  // Checked after Release, so the bundle is let go even when it holds no manifest and this throws.
  if (!_manifest)
    throw BrixResError("the platform manifest bundle '" + name + "' holds no " +
                       engine::BundleManifest::kManifestObjectName);
}

// Adds to the index without clearing it. For "a:b\nc:d" (7 characters) the first line ends at 3
// and the next starts at 4; no newline follows, so the end becomes 7 and start 8, which ends the
// loop. A last line without a newline is therefore still read.
void BrixReleaseBundleManager::ParseIndex(std::string_view text,
                                          std::unordered_map<uint32_t, std::string>& index) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    // A line needs exactly one colon: "a:b" is taken, while "ab" and "a:b:c" are logged and
    // skipped, and parsing goes on with the next line.
    if (colon == std::string_view::npos || line.find(':', colon + 1) != std::string_view::npos) {
      Log::ErrorF("Index 行数据有问题: {0}", std::string(line));
      continue;
    }
    const std::string path(line.substr(0, colon));
    // emplace keeps the first entry, so a repeated path is reported and its later bundle name is
    // dropped.
    auto [it, added] = index.emplace(PathHash(path), std::string(line.substr(colon + 1)));
    if (!added) Log::ErrorF("Index 文件中存在相同的路径: {0}", path);
  }
}

// Starts from an empty index, so a repeated Init leaves no old entries. A missing bundle throws,
// whereas missing or empty text is only logged and leaves the index empty.
void BrixReleaseBundleManager::InitAndLoadIndexFile() {
  _bundles_index.clear();
  auto bundle = LoadBundleSync(INDEX_FILE);
  if (!bundle) throw BrixResError(std::string("the index bundle '") + INDEX_FILE + "' cannot be loaded");
  auto text = bundle->LoadAsset<engine::TextAsset>(INDEX_FILE);
  if (!text) {
    Log::Error("Index 文件加载失败！");
    return;
  }
  ParseIndex(text->text(), _bundles_index);
  if (!_bundles_index.empty())
    Log::Info("Bundle Index 初始化完成");
  else
    Log::Error("Index 文件数据为空");
  Release(INDEX_FILE, bundle.get(), true);
}

// Looks in the bundle table first, then among the pending loads, and only then opens the file. A
// failure returns null and is not remembered, so the next call tries again.
engine::Ref<engine::Bundle> BrixReleaseBundleManager::LoadBundleSync(const std::string& bundleName) {
  const uint32_t key = PathHash(bundleName);
  if (auto it = _bundles.find(key); it != _bundles.end() && it->second) return it->second;
  const std::string path = BundlePath(bundleName);
  Log::InfoF(">>>> 加载Bundle: {0}", path);
  engine::Ref<engine::Bundle> bundle;
  if (auto pending = _loading.find(key); pending != _loading.end()) {
    // The same bundle is on its way asynchronously: wait for that load rather than being
    // refused for loading the file twice.
    engine::Worker::Drain();
    pending->second->isDone();
    bundle = pending->second->bundle();
    // A task still waiting on this load keeps its own shared pointer to the request, so dropping
    // the entry does not disturb it.
    _loading.erase(pending);
  } else if (SafeBundleName(bundleName)) {
    // A bundle the engine holds already (an asynchronous load that finished after its task
    // went away) is taken over rather than refused.
    bundle = engine::Bundle::FindOrLoadFromFile(path);
  }
  if (!bundle) {
    Log::ErrorF("Bundle 加载失败 {0}, LoadPath: {1}", bundleName, path);
    return nullptr;
  }
  _bundles[key] = bundle;
  return bundle;
}

// An empty result means that the path is not in the index.
std::string BrixReleaseBundleManager::GetAssetOfBundleFileName(const std::string& assetPath) const {
  auto it = _bundles_index.find(PathHash(assetPath));
  return it == _bundles_index.end() ? std::string() : it->second;
}

BrixReleaseBundleManager::AssetLoadInfo BrixReleaseBundleManager::GetAssetLoadInfo(
    const std::string& assetPath) const {
  AssetLoadInfo info;
  info.assetPath = assetPath;
  info.mainBundle = GetAssetOfBundleFileName(assetPath);
  // Without a manifest (before Init, after ClearAll) a bundle has no known dependencies.
  if (auto* m = _manifest.get()) info.dependencies = m->GetAllDependencies(info.mainBundle);
  return info;
}

// The cache is keyed by path alone, so a hit can be of another kind than the one asked for;
// LoadAsset compares the kind afterwards. An entry whose asset is gone is removed and the asset is
// loaded afresh.
engine::Ref<engine::Asset> BrixReleaseBundleManager::Load(const std::string& assetPath,
                                                          engine::AssetKind kind) {
  if (assetPath.empty()) return nullptr;
  const uint32_t key = PathHash(assetPath);
  if (auto it = _resources.find(key); it != _resources.end()) {
    if (it->second) return it->second;
    _resources.erase(it);
  }
  const AssetLoadInfo info = GetAssetLoadInfo(assetPath);
  // Dependencies come before the main bundle, and one failure ends the load. Those already loaded
  // stay cached for later requests.
  for (const auto& dep : info.dependencies) {
    if (!LoadBundleSync(dep)) {
      Log::ErrorF("加载依赖Bundle出错，资源 {0}， 主Bundle：{1}， 依赖：{2}", assetPath, info.mainBundle,
                  dep);
      return nullptr;
    }
  }
  auto bundle = LoadBundleSync(info.mainBundle);
  if (!bundle) {
    Log::ErrorF("加载主Bundle出错，资源：{0}，主Bundle：{1}", assetPath, info.mainBundle);
    return nullptr;
  }
  auto asset = bundle->LoadAsset(assetPath, kind);
  if (!asset) {
    Log::ErrorF("从Bundle加载资源失败，资源：{0}，主Bundle：{1}", assetPath, info.mainBundle);
    return nullptr;
  }
  _resources[key] = asset;
  return asset;
}

engine::Ref<engine::Asset> BrixReleaseBundleManager::LoadAsset(const std::string& path,
                                                               engine::AssetKind kind) {
  auto asset = Load(path, kind);
  if (!asset) return nullptr;
  // AssetKind::Any accepts whatever was loaded. On a mismatch the asset stays cached and only this
  // caller gets null.
  if (kind != engine::AssetKind::Any && asset->kind() != kind) {
    Log::ErrorF("资源转换失败: {0}", path);
    return nullptr;
  }
  return asset;
}

// The path "a/b" is looked up as "LuaScripts/a/b". The bytes are copied, so the result does not
// depend on the asset staying loaded, and a missing script (nullopt) stays distinct from an empty
// one (an empty vector).
std::optional<std::vector<uint8_t>> BrixReleaseBundleManager::LoadLuaCode(const std::string& path) {
  auto text = LoadAsset<engine::TextAsset>(engine::Format("LuaScripts/{0}", path));
  if (!text) return std::nullopt;
  auto bytes = text->bytes();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// For an empty path or a cached asset the callback runs before this call returns, so the caller
// must be ready for it beforehand. Without a callback nothing is loaded.
void BrixReleaseBundleManager::LoadAssetAsync(const std::string& path, engine::AssetKind kind,
                                              std::function<void(engine::Ref<engine::Asset>)> callback) {
  if (!callback) return;
  if (path.empty()) {
    callback(nullptr);
    return;
  }
  if (auto it = _resources.find(PathHash(path)); it != _resources.end()) {
    if (auto* a = it->second.get()) {
      callback(kind == engine::AssetKind::Any || a->kind() == kind ? it->second : nullptr);
      return;
    }
    _resources.erase(it);
  }
  BrixResMgr::Inst()->StartTask(LoadAssetTask(path, kind, std::move(callback)));
}

// The frame tasks below await named locals only: GCC 12 destroys a temporary awaitable with
// captures twice when it is built inside the co_await expression itself.
engine::Task BrixReleaseBundleManager::LoadAssetTask(
    std::string assetPath, engine::AssetKind kind, std::function<void(engine::Ref<engine::Asset>)> callback) {
  // Kept in the task's own frame, so the names stay valid across the waits even if ClearAll drops
  // the index and manifest meanwhile.
  const AssetLoadInfo info = GetAssetLoadInfo(assetPath);
  for (size_t i = 0; i < info.dependencies.size(); ++i) {
    engine::Task dependency = LoadBundleAsyncTask(info.dependencies[i]);
    co_await std::move(dependency);
    // The bundle task returns no result, so success is read from the bundle table.
    if (!HoldsBundle(info.dependencies[i])) {
      Log::ErrorF("异步加载依赖Bundle失败，资源 {0}， 主Bundle：{1}， 依赖：{2}", assetPath, info.mainBundle,
                  info.dependencies[i]);
      callback(nullptr);
      co_return;
    }
  }
  engine::Task main = LoadBundleAsyncTask(info.mainBundle);
  co_await std::move(main);
  if (!HoldsBundle(info.mainBundle)) {
    Log::ErrorF("异步加载主Bundle失败，资源：{0}，主Bundle：{1}", assetPath, info.mainBundle);
    callback(nullptr);
    co_return;
  }
  // The shared pointer lives in the task's frame through the wait, which keeps the raw pointer
  // captured below valid.
  const std::shared_ptr<engine::AssetRequest> request =
      _bundles[PathHash(info.mainBundle)]->LoadAssetAsync(assetPath, kind);
  engine::AssetRequest* pending = request.get();
  engine::WaitUntil loaded{[pending] { return pending->isDone(); }};
  co_await std::move(loaded);
  engine::Ref<engine::Asset> result = request->asset();
  if (!result || (kind != engine::AssetKind::Any && result->kind() != kind)) {
    Log::ErrorF("从Bundle异步加载资源失败，资源：{0}，主Bundle：{1}", assetPath, info.mainBundle);
    callback(nullptr);
    co_return;
  }
  // If another load cached this path during the wait, try_emplace leaves that entry in place; the
  // callback still gets this task's result.
  _resources.try_emplace(PathHash(assetPath), result);
  Log::InfoF("异步加载资源成功：{0}", assetPath);
  callback(result);
}

// Reports its outcome only through the bundle table, where callers check HoldsBundle after
// awaiting it.
engine::Task BrixReleaseBundleManager::LoadBundleAsyncTask(std::string bundleName) {
  const uint32_t key = PathHash(bundleName);
  if (HoldsBundle(bundleName)) co_return;
  // Another task loading this bundle already: wait for that load and share its result.
  std::shared_ptr<engine::BundleRequest> request;
  // Remembered before the wait, because the entry may be gone by the time this task resumes.
  const bool joined = _loading.count(key) > 0;
  const std::string path = BundlePath(bundleName);
  if (joined) {
    request = _loading[key];
  } else {
    Log::InfoF(">>>> 异步加载Bundle: {0}", path);
    // A file the engine already has open is adopted at once, without a request. A name that fails
    // the check gets neither this nor a request, so it ends in the error log below.
    if (auto* held = SafeBundleName(bundleName) ? engine::Bundle::FindLoadedFile(path) : nullptr) {
      _bundles[key] = engine::Ref<engine::Bundle>(held);
      Log::InfoF("Bundle异步加载成功: {0}", bundleName);
      co_return;
    }
    if (SafeBundleName(bundleName)) {
      request = engine::Bundle::LoadFromFileAsync(path);
      _loading[key] = request;
    }
  }
  if (request) {
    engine::BundleRequest* pending = request.get();
    engine::WaitUntil done{[pending] { return pending->isDone(); }};
    co_await std::move(done);
    // LoadBundleSync may have removed the entry during the wait, and a newer request may stand
    // under the same key, so only this task's own request is erased.
    if (_loading.count(key) && _loading[key] == request) _loading.erase(key);
  }
  engine::Ref<engine::Bundle> bundle = request ? request->bundle() : nullptr;
  if (joined) {
    // The task that started the load may resume before or after this one, so the bundle is stored
    // only if it is not held yet. A failure is logged by the starting task, not by those that
    // joined.
    if (bundle && !HoldsBundle(bundleName)) _bundles[key] = bundle;
  } else if (bundle) {
    _bundles[key] = bundle;
    Log::InfoF("Bundle异步加载成功: {0}", bundleName);
  } else {
    Log::ErrorF("Bundle异步加载失败: {0}, LoadPath: {1}", bundleName, path);
  }
}

// Unloads each bundle together with the objects loaded from it, so assets handed out earlier must
// no longer be used. The Refs in the tables are dropped before unused assets are collected, so the
// caches no longer hold them.
void BrixReleaseBundleManager::ClearAll() {
  _resources.clear();
  for (auto& [key, bundle] : _bundles)
    if (auto* b = bundle.get()) b->Unload(true);
  _bundles.clear();
  _bundles_index.clear();
  _manifest = nullptr;
  // Loads under way stay listed: their bundles arrive after the clear, and whoever asks for
  // them next joins the load instead of being refused for loading the file twice.
  engine::AssetStore::UnloadUnusedAssets();
  if (collectScriptGarbage) collectScriptGarbage();
  Log::Info("所有Bundle和资源已清理完成");
}

// Tests the Ref as well as the key, since an entry can remain after its bundle is gone.
bool BrixReleaseBundleManager::HoldsBundle(const std::string& name) const {
  auto it = _bundles.find(PathHash(name));
  return it != _bundles.end() && it->second;
}

bool BrixReleaseBundleManager::HoldsAsset(const std::string& path) const {
  auto it = _resources.find(PathHash(path));
  return it != _resources.end() && it->second;
}

}  // namespace brix
