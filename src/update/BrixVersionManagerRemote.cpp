// The two remote steps: the server's version file, and the bundle downloads.
#include <filesystem>
#include <memory>

#include "core/AppConfig.h"
#include "core/BrixEventManager.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/net/WebRequest.h"
#include "update/BrixVersionManager.h"
#include "update/UpdateFiles.h"
#include "update/UpdateText.h"

namespace brix {
using engine::Log;
using engine::WebRequestResult;

engine::Task BrixVersionManager::TryUpdateVersion(VersionCallback callback, bool /*force*/) {
  AppConfig* app = AppConfig::Inst();
  if (ignoreUpdate || (app && app->ChannelName == "TapTapReview")) {
    co_await engine::NextFrame{};
    if (callback) callback(true, 0, false);
    co_return;
  }
  UpdateUIState(Text("state_checking_update"));
  remoteVersionInfo.reset();
  updateInfo.reset();

  const std::string url =
      engine::Format("{0}/{1}/{2}/version.json", REMOTE_URL, GAME_IDENTIFER, PlatformFolder());
  Log::InfoF("开始下载远程 Version 文件: {0}", url);
  auto request = engine::WebRequest::Get(url);
  request->Send();
  co_await request->UntilDone();
  if (request->result() != WebRequestResult::Success) {
    Log::ErrorF("远程Version文件下载失败, 执行回调 {0}", callback == nullptr);
    if (callback) callback(false, 0, false);
    co_return;
  }
  const std::string text = request->text();
  request.reset();

  std::optional<BrixVersionInfo> remote;
  int32_t appMajor = 0, appMinor = 0, remoteMajor = 0, remoteMinor = 0;
  int64_t remoteLong = 0, currLong = 0;
  try {
    remote = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
    if (remote) {
      appMajor = app->GetMajorVersion();
      appMinor = app->GetMinorVersion();
      remoteMajor = remote->GetMajorVersion();
      remoteMinor = remote->GetMinorVersion();
      remoteLong = remote->GetVersionLong();
      remote->GetVersionDigitArray();
      if (currVersionInfo) {
        currLong = currVersionInfo->GetVersionLong();
        currVersionInfo->GetVersionDigitArray();
      }
      // A server file naming a path outside the data folder is not to be trusted at all.
      if (remote->bundles)
        for (const auto& b : *remote->bundles)
          if (!IsSafeBundleName(b.bundle_name))
            throw std::invalid_argument("refused bundle name '" + b.bundle_name.value_or("") + "'");
    }
  } catch (const std::exception& e) {
    Log::ErrorF("远程 Version 文件反序列化失败: {0} ({1})", text, e.what());
    if (callback) callback(false, 0, false);
    co_return;
  }
  if (!remote) {
    Log::ErrorF("远程 Version 文件反序列化失败: {0}", text);
    if (callback) callback(false, 0, false);
    co_return;
  }

  Log::InfoF("远程 Version 文件解析成功, Version: {0}", remote->version.value_or(""));
  Log::InfoF("appMajorVersion: {0}, appMinorVersion: {1}, remoteMajor: {2}, remoteMinor: {3}", appMajor,
             appMinor, remoteMajor, remoteMinor);
  if (remoteMajor > appMajor) {
    Log::InfoF("remoteMajor>appMajorVersion: {0}, remoteMinor > appMirnoerVersion: {1}", true,
               remoteMinor > appMinor);
    Log::Info("发现强更版本，需要重新下包，进行大版本更新!");
    Log::InfoF("本地程序版本: {0}, 远程版本: {1}", app->VERSION.value_or(""), remote->version.value_or(""));
    callback = nullptr;  // dropped: the scripts ask for the new install
    AppConfig::FORCE_UPDATE = true;
    AppConfig::ASSETS_VERSION = remote->version.value_or("");
    BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateEnd);
    if (onUpdateEndCallback) onUpdateEndCallback();
    co_return;
  }

  Log::InfoF("RemoveLong: {0}, currLong: {1}", remoteLong, currLong);
  if (currLong < remoteLong) {
    Log::Info("这次需要热更新");
    remoteVersionInfo = remote;
    std::vector<VersionBundleInfo> list;
    int64_t sum = 0;
    if (remote->bundles)
      for (const auto& b : *remote->bundles)
        if (GetLocalBundleMD5(b.bundle_name) != b.md5) {
          list.push_back(b);
          sum += b.size;
        }
    updateInfo = UpdateInfo{*remote, std::move(list)};
    Log::Info("有需要更新的Bundle");
    if (callback) callback(true, sum, remote->askForUpdate);
  } else {
    Log::InfoF("远程版本号 {0} <= 本地版本号 {1}，无需更新!", remote->version.value_or(""),
               currVersionInfo ? currVersionInfo->version.value_or("") : std::string());
    if (callback) callback(true, 0, false);
  }
}

namespace {
// Trouble: the request failed, or the device has no network.
struct Trouble {
  bool http, network, offline;
  explicit operator bool() const { return http || network || offline; }
};
Trouble Check(const engine::WebRequest& r) {
  auto result = r.result();
  return {result == WebRequestResult::ProtocolError, result == WebRequestResult::ConnectionError,
          engine::device().reachability == engine::NetworkReachability::NotReachable};
}
}  // namespace

engine::Task BrixVersionManager::TryUpdateBundle(BundleCallback callback) {
  if (!remoteVersionInfo || !updateInfo) {
    Log::InfoF("无需要更新，前置数据不足: remoteVersionInfo is Null: {0}, updateInfo is Null: {1}",
               !remoteVersionInfo, !updateInfo);
    if (callback) callback(true);
    co_return;
  }
  int64_t totalSize = 0;
  for (const auto& b : updateInfo->updateBundleList) totalSize += b.size;
  UpdateUIDownload(totalSize, 0);
  int64_t downloadedSize = 0;
  bool hasError = false;
  const std::string& dataPath = engine::device().dataPath;
  const std::string version = updateInfo->remoteVersionInfo.version.value_or("");

  const auto list = updateInfo->updateBundleList;  // a retry may prepare a new one meanwhile
  for (const auto& entry : list) {
    const std::string name = entry.bundle_name.value_or("");
    auto local = GetLocalBundleMD5(entry.bundle_name);
    Log::InfoF("Bundle信息 {0} | {1}", local.value_or(""), entry.md5.value_or(""));
    if (local && local == entry.md5) {
      Log::InfoF("!!!!!!!!!!! 本地已存在需要更新的 {0}，跳过下载", name);
      downloadedSize += entry.size;
      UpdateUIDownload(totalSize, downloadedSize);
      continue;
    }
    const std::string url = engine::Format("{0}/{1}/{2}/Versions/{3}/{4}", REMOTE_URL, GAME_IDENTIFER,
                                           PlatformFolder(), version, name);
    Log::InfoF("开始更新Bundle: {0}", url);
    const std::string target = dataPath + "/" + name;
    const std::string partial = target + ".download";
    auto request = engine::WebRequest::Get(url);
    bool refused = !IsSafeBundleName(entry.bundle_name);
    if (!refused) {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
      request->SetDownloadPath(partial);
      request->Send();
    }
    while (!refused && !request->isDone()) {
      UpdateUIDownload(totalSize, downloadedSize + static_cast<int64_t>(request->downloadedBytes()));
      // The 0.1 s between progress reports ends early when the request completes, so a finished
      // download never idles; a request that ends in trouble still gets the grace wait below.
      const double until = engine::time().time + 0.1;
      co_await engine::WaitUntil{[&] { return request->isDone() || engine::time().time >= until; }};
      if (Trouble t = Check(*request)) {
        Log::ErrorF("网络出错(等2秒看看)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}", t.http,
                    t.network, engine::ReachabilityName(engine::device().reachability));
        co_await engine::WaitSeconds{2.f};
        if (Trouble again = Check(*request)) {
          Log::ErrorF("网络还是出错(中断更新)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}",
                      again.http, again.network, engine::ReachabilityName(engine::device().reachability));
          break;
        }
      }
    }
    bool installed = false;
    std::string why = refused ? "refused bundle name" : engine::WebRequestResultName(request->result());
    if (!refused && request->isDone() && request->result() == WebRequestResult::Success) {
      try {
        MoveFileReplacing(partial, target);
        installed = true;
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    if (installed) {
      downloadedSize += entry.size;
      Log::InfoF("{0} 更新完成", name);
      UpdateUIDownload(totalSize, downloadedSize);
      request->Abort();
      request->Release();
      request.reset();
      co_await engine::NextFrame{};
      continue;
    }
    Log::ErrorF("{0} 下载出错: {1}", name, why);
    if (callback) std::exchange(callback, nullptr)(false);
    hasError = true;
    request->Abort();
    request->Release();
    break;
  }
  if (!hasError) {
    Log::Info("写入远程 Version 文件");
    try {
      engine::WriteFileAtomic(VERSION_FILE_PATH, JsonTraits<std::optional<BrixVersionInfo>>::Write(
                                                     updateInfo->remoteVersionInfo));
    } catch (const std::exception& e) {
      Log::ErrorF("写入远程 Version 文件失败: {0}", e.what());
    }
    co_await engine::NextFrame{};
    currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
    UpdateUIState(Text("state_update_finished"));
  }
  if (callback) callback(true);
}

}  // namespace brix
