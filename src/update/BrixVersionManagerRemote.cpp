// The two remote steps: the server's version file, and the bundle downloads. Nothing from the
// server is trusted: the version file is capped, its names are confined below Bundles/ and, with
// a public key built in, its signature is checked; every download is capped at its declared
// size and checked (size, MD5, SHA-256) before it is renamed into place.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/AppConfig.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/net/UrlPath.h"
#include "engine/net/WebRequest.h"
#include "resources/ContentLayout.h"
#include "update/BrixVersionManager.h"
#include "update/ContentSignature.h"
#include "update/PatchPlan.h"
#include "update/TransferRate.h"
#include "update/UpdateFiles.h"
#include "update/UpdateSettings.h"
#include "update/UpdateText.h"
#include "update/VersionFileSignature.h"

namespace brix {
namespace fs = std::filesystem;
using engine::Log;
using engine::WebRequestResult;

namespace {
// Trouble: the request failed, or the device has no network.
struct Trouble {
  // The three flags are independent: offline describes the device, so it can be set while a
  // request is still running or has already succeeded.
  bool http, network, offline;
  explicit operator bool() const { return http || network || offline; }
};
Trouble Check(const engine::WebRequest& r) {
  auto result = r.result();
  return {result == WebRequestResult::ProtocolError, result == WebRequestResult::ConnectionError,
          engine::device().reachability == engine::NetworkReachability::NotReachable};
}

std::string Prefix(const std::string& text) {
  return text.size() <= UpdateSettings::kLoggedPrefix ? text
                                                      : text.substr(0, UpdateSettings::kLoggedPrefix) + "...";
}

// Upper-case digits are refused. The digests are later compared as plain strings, so one fixed
// spelling matters.
bool IsHex(const std::optional<std::string>& s, size_t digits) {
  return s && s->size() == digits && s->find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Why a server's version file cannot be used, or "" when it can; `unverified` when the reason is
// that signed content lacks what its signature vouches for.
std::string Refusal(const BrixVersionInfo& remote, bool signedContent, bool& unverified) {
  unverified = false;
  std::set<std::string> names;
  uint64_t total = 0;
  for (const auto& b : remote.bundles ? *remote.bundles : std::vector<VersionBundleInfo>{}) {
    if (!content::VersionFilePath::Parse(b.bundle_name.value_or("")))
      return "the bundle_name '" + b.bundle_name.value_or("") + "' is not a file below Bundles/";
    if (b.size < 0) return "the bundle '" + *b.bundle_name + "' has a negative size";
    if (b.size > UpdateSettings::maxBundleBytes)
      return engine::Format("the bundle '{0}' declares {1} bytes, over the cap of {2}", *b.bundle_name,
                            b.size, UpdateSettings::maxBundleBytes);
    if (__builtin_add_overflow(total, static_cast<uint64_t>(b.size), &total))
      return "the declared sizes add up past 2^64 bytes";
    // Each entry would be fetched and hashed again: thousands of one bundle cost minutes.
    if (!names.insert(*b.bundle_name).second) return "the bundle '" + *b.bundle_name + "' is listed twice";
    if (signedContent && !IsHex(b.sha256, 64)) {
      unverified = true;
      return "the bundle '" + *b.bundle_name + "' has no SHA-256";
    }
  }
  if (auto clash = content::ClashingNames({names.begin(), names.end()}))
    return "the bundles '" + clash->first + "' and '" + clash->second +
           "' would be one file where case or Unicode normalisation is not told apart";
  return {};
}
// Waits until one of a schedule's downloads has ended, then lets the schedule take it in.
template <class S>
engine::Task SettleWhenOneEnds(std::shared_ptr<S> schedule) {
  co_await engine::WaitUntil{[s = schedule.get()] { return s->AnyEnded(); }};
  if (schedule->settle) schedule->settle();
}
}  // namespace

engine::Task BrixVersionManager::AwaitTransfer(engine::WebRequest& request,
                                               std::function<void(uint64_t)> progress, bool grace,
                                               bool& stalled) {
  stalled = false;
  const double window = UpdateSettings::stallSeconds;
  const double needed = std::max(1.0, UpdateSettings::stallBytesPerSecond * window);
  double markTime = engine::time().time;
  uint64_t markBytes = request.downloadedBytes();
  RateFloor floor{UpdateSettings::minBytesPerSecond, UpdateSettings::minSpeedSeconds, markTime, markBytes};
  while (!request.isDone()) {
    if (progress) progress(request.downloadedBytes());
    // The 0.1 s between progress reports ends early when the request completes, so a finished
    // download never idles; a request that ends in trouble still gets the grace wait below.
    const double until = engine::time().time + 0.1;
    co_await engine::WaitUntil{[&] { return request.isDone() || engine::time().time >= until; }};
    const uint64_t bytes = request.downloadedBytes();
    if (static_cast<double>(bytes - markBytes) >= needed) {
      markTime = engine::time().time;
      markBytes = bytes;
    } else if (!request.isDone() && engine::time().time - markTime >= window) {
      Log::ErrorF("网络停滞(中断下载)：{0} 秒内只收到 {1} 字节: {2}", window, bytes - markBytes,
                  request.url());
      stalled = true;
      request.Abort();
      co_return;
    }
    if (!request.isDone() && floor.Below(engine::time().time, bytes)) {
      Log::ErrorF("下载太慢(中断下载)：{0} 秒内平均每秒 {1} 字节, 低于 {2}: {3}", floor.seconds,
                  floor.lastRate, floor.bytesPerSecond, request.url());
      stalled = true;
      request.Abort();
      co_return;
    }
    if (!grace) continue;
    if (Trouble t = Check(request)) {
      Log::ErrorF("网络出错(等2秒看看)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}", t.http,
                  t.network, engine::ReachabilityName(engine::device().reachability));
      co_await engine::WaitSeconds{2.f};
      if (Trouble again = Check(request)) {
        Log::ErrorF("网络还是出错(中断更新)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}",
                    again.http, again.network, engine::ReachabilityName(engine::device().reachability));
        co_return;
      }
    }
  }
}

engine::Task BrixVersionManager::TryUpdateVersion(VersionCallback callback, bool /*force*/) {
  AppConfig* app = AppConfig::Inst();
  if (ignoreUpdate || (app && app->ChannelName == "TapTapReview")) {
    co_await engine::NextFrame{};
    RemoveScratchFiles(nullptr);
    if (callback) callback(true, 0, false);
    co_return;
  }
  UpdateUIState(Text("state_checking_update"));
  versionFailure = EnVersionFailure::Network;  // until the file is in hand and verified
  remoteVersionInfo.reset();
  updateInfo.reset();

  const std::string url = engine::Format("{0}/{1}/{2}/{3}", REMOTE_URL, GAME_IDENTIFER, PlatformFolder(),
                                         content::kVersionFileName);
  Log::InfoF("开始下载远程 Version 文件: {0}", url);
  auto request = engine::WebRequest::Get(url);
  request->SetMaxBytes(UpdateSettings::maxVersionFileBytes);
  request->Send();
  bool stalled = false;
  co_await AwaitTransfer(*request, nullptr, false, stalled);
  if (request->result() != WebRequestResult::Success) {
    Log::ErrorF("远程Version文件下载失败, 执行回调 {0}", callback == nullptr);
    if (!request->error().empty()) Log::Error(request->error());
    if (callback) callback(false, 0, false);
    co_return;
  }
  const std::string bytes = request->data();
  const std::string text = request->text();
  request.reset();

  // With a public key built in, the version file must carry a valid signature.
  const std::string& key = UpdateSettings::publicKey();
  if (!key.empty()) {
    auto sig = engine::WebRequest::Get(url + std::string(kSignatureSuffix));
    sig->SetMaxBytes(1024);
    sig->Send();
    co_await AwaitTransfer(*sig, nullptr, false, stalled);
    std::string why = engine::WebRequestResultName(sig->result());
    std::optional<int64_t> expires;
    if (sig->result() != WebRequestResult::Success ||
        !VerifyVersionFile(key, GAME_IDENTIFER, PlatformFolder(), bytes, sig->text(), expires, why)) {
      Log::ErrorF("远程 Version 文件签名无效, 拒绝使用: {0}", why);
      // The server answered without a valid signature (none, or another): the content is refused.
      if (sig->result() == WebRequestResult::Success || sig->result() == WebRequestResult::ProtocolError)
        versionFailure = EnVersionFailure::Unverified;
      if (callback) callback(false, 0, false);
      co_return;
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (expires && now > *expires) {
      // A signed file kept back and served after its time: the studio no longer stands by it.
      Log::ErrorF("远程 Version 文件的签名已过期, 拒绝使用: 签名有效至 {0}, 现在是 {1}", UtcText(*expires),
                  UtcText(now));
      versionFailure = EnVersionFailure::Expired;
      if (callback) callback(false, 0, false);
      co_return;
    }
  }

  std::optional<BrixVersionInfo> remote;
  int32_t appMajor = 0, appMinor = 0, remoteMajor = 0, remoteMinor = 0;
  int64_t remoteLong = 0, currLong = 0;
  try {
    remote = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
    if (remote) {
      if (!app) throw std::runtime_error("no app configuration");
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
      // A server file naming a file outside Bundles/ is not to be trusted at all.
      bool unverified = false;
      if (std::string why = Refusal(*remote, !key.empty(), unverified); !why.empty()) {
        if (unverified) versionFailure = EnVersionFailure::Unverified;
        throw std::invalid_argument(why);
      }
    }
  } catch (const std::exception& e) {
    Log::ErrorF("远程 Version 文件反序列化失败: {0} ({1})", Prefix(text), e.what());
    if (callback) callback(false, 0, false);
    co_return;
  }
  if (!remote) {
    Log::ErrorF("远程 Version 文件反序列化失败: {0}", Prefix(text));
    if (callback) callback(false, 0, false);
    co_return;
  }
  if (!key.empty() && currVersionInfo && remoteLong < currLong) {
    // A signed but older file: someone replays a version the player has left behind.
    Log::ErrorF("远程 Version 文件比本地旧, 拒绝回退: {0} < {1}", remote->version.value_or(""),
                currVersionInfo->version.value_or(""));
    versionFailure = EnVersionFailure::Unverified;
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
    // Partial downloads of these very entries may resume; any other is stale.
    const std::string& dataPath = engine::device().dataPath;
    RemoveScratchFiles([&](const std::string& download) {
      for (const auto& b : list)
        if (download == content::VersionFilePath::Parse(*b.bundle_name)->In(dataPath) +
                            std::string(content::kDownloadSuffix)) {
          try {
            return engine::ReadFileText(content::DownloadRecordOf(download), 4096) == EntryRecord(b);
          } catch (const std::exception&) {
            return false;
          }
        }
      return ResumablePatchDownload(download, list, dataPath);  // delta: a patch on its way
    });
    updateInfo = UpdateInfo{*remote, std::move(list)};
    Log::Info("有需要更新的Bundle");
    if (callback) callback(true, sum, remote->askForUpdate);
  } else {
    RemoveScratchFiles(nullptr);
    Log::InfoF("远程版本号 {0} <= 本地版本号 {1}，无需更新!", remote->version.value_or(""),
               currVersionInfo ? currVersionInfo->version.value_or("") : std::string());
    if (callback) callback(true, 0, false);
  }
}

engine::Task BrixVersionManager::TryUpdateBundle(BundleCallback callback) {
  bundleFailure = EnBundleFailure::None;
  if (!remoteVersionInfo || !updateInfo) {
    Log::InfoF("无需要更新，前置数据不足: remoteVersionInfo is Null: {0}, updateInfo is Null: {1}",
               !remoteVersionInfo, !updateInfo);
    if (callback) callback(true);
    co_return;
  }
  int64_t totalSize = 0;
  for (const auto& b : updateInfo->updateBundleList) totalSize += b.size;
  // Delta: patches where the installed copy is a patch's base; the bar counts what is downloaded.
  patchPlan.Plan(updateInfo->updateBundleList,
                 [this](const VersionBundleInfo& b) { return GetLocalBundleMD5(b.bundle_name); });
  const uint64_t patchBytes = patchPlan.PatchBytes();
  UpdateUIDownload(patchPlan.Total(), 0);
  bool hasError = false;

  // Room for everything before anything starts, rather than a half-finished update.
  std::error_code ec;
  const auto space = fs::space(engine::device().dataPath, ec);
  uint64_t needed = 0;
  if (__builtin_add_overflow(static_cast<uint64_t>(totalSize), patchBytes, &needed) ||
      __builtin_add_overflow(needed, UpdateSettings::diskSpaceMargin, &needed))
    needed = UINT64_MAX;
  if (!ec && space.available < needed) {
    Log::ErrorF("存储空间不足: 需要 {0} 字节, 可用 {1} 字节", needed, space.available);
    bundleFailure = EnBundleFailure::DiskSpace;
    if (callback) callback(false);
    co_return;
  }

  // Up to UpdateSettings::parallelDownloads bundles arrive at once, so on a slow link the round
  // trips overlap. Each is checked and flushed as it arrives and renamed into place in the list's
  // order, once every bundle before it stands installed and while the next transfers arrive; a
  // stop leaves a prefix of the list installed. Their folders are flushed once at the end, before
  // the version file may name them. After a failure nothing new starts, and the step reports
  // once the transfers under way have ended.
  // The schedule's state lives apart from this frame: the callbacks below outlive suspensions.
  // This frame and the waiter in flight hold it; the callbacks see it through a plain pointer,
  // since every task that calls them ends (or is cancelled) with those owners.
  struct Slot {
    engine::TaskRef task;
    uint64_t bytes = 0;  // arrived so far, while it downloads
    bool started = false, finished = false, ok = false, skipped = false;
  };
  struct Schedule : std::enable_shared_from_this<Schedule> {
    std::vector<VersionBundleInfo> list;  // a retry may prepare a new one meanwhile
    std::vector<Slot> slots;
    size_t next = 0;       // the next entry to start
    size_t installed = 0;  // the entries before this one stand installed
    int running = 0;
    bool failed = false;
    EnBundleFailure failure = EnBundleFailure::None;
    int64_t totalSize = 0, downloadedSize = 0;
    std::set<std::string> folders;  // of the bundles installed, flushed once at the end
    std::function<void()> settle;   // takes in the downloads that ended and starts the next
    bool AnyEnded() const {
      for (size_t i = installed; i < next; ++i)
        if (slots[i].started && !slots[i].finished && slots[i].task.IsDone()) return true;
      return false;
    }
  };
  const auto run = std::make_shared<Schedule>();
  Schedule* const r = run.get();
  r->list = updateInfo->updateBundleList;
  r->slots.resize(r->list.size());
  r->totalSize = patchPlan.Total();
  auto fail = [this, r] {
    if (r->failed) return;
    r->failed = true;
    r->failure = bundleFailure;
  };
  auto report = [this, r] {
    int64_t bytes = r->downloadedSize;
    for (size_t i = r->installed; i < r->next; ++i)
      if (r->slots[i].started && !r->slots[i].finished) bytes += static_cast<int64_t>(r->slots[i].bytes);
    UpdateUIDownload(patchPlan.Total(), bytes);
  };
  std::function<void()> installReady = [this, r, fail] {
    auto& at = r->installed;
    for (; at < r->next && r->slots[at].finished && r->slots[at].ok; ++at) {
      if (r->slots[at].skipped) continue;
      const std::string name = r->list[at].bundle_name.value_or("");
      const std::string target = content::VersionFilePath::Parse(name)->In(engine::device().dataPath);
      const std::string partial = target + std::string(content::kDownloadSuffix);
      try {
        PlaceScratch(partial, target);  // flushed when its download was checked
        r->folders.insert(fs::path(target).parent_path().string());
        engine::RemoveFile(content::DownloadRecordOf(partial));
        Log::InfoF("{0} 更新完成", name);
      } catch (const std::exception& e) {
        Log::ErrorF("{0} 下载出错: {1}", name, e.what());
        bundleFailure = EnBundleFailure::Download;
        fail();
        r->slots[at].ok = false;
        return;
      }
    }
  };
  auto startMore = [this, r, report, installReady] {
    const int most = std::max(1, UpdateSettings::parallelDownloads);
    while (!r->failed && r->next < r->list.size() && r->running < most) {
      const size_t i = r->next++;
      const VersionBundleInfo& entry = r->list[i];
      const std::string name = entry.bundle_name.value_or("");
      auto local = GetLocalBundleMD5(entry.bundle_name);
      Log::InfoF("Bundle信息 {0} | {1}", local.value_or(""), entry.md5.value_or(""));
      Slot& slot = r->slots[i];
      if (local && local == entry.md5) {
        Log::InfoF("!!!!!!!!!!! 本地已存在需要更新的 {0}，跳过下载", name);
        slot.finished = slot.ok = slot.skipped = true;
        r->downloadedSize += patchPlan.Planned(entry);
        report();
        continue;
      }
      slot.started = true;
      ++r->running;
      slot.task = StartTask(DownloadBundle(
          entry,
          [r, report, i](uint64_t bytes) {
            r->slots[i].bytes = bytes;
            report();
          },
          installReady, slot.ok, updateInfo->remoteVersionInfo.version.value_or("")));
    }
  };
  // A waiter started after the downloads it watches is looked at after them in the frame, so a
  // download that ends is replaced in that same frame; each waiter starts the next.
  r->settle = [this, r, report, fail, startMore, installReady] {
    for (size_t i = r->installed; i < r->next; ++i) {
      Slot& slot = r->slots[i];
      if (!slot.started || slot.finished || !slot.task.IsDone()) continue;
      slot.finished = true;
      --r->running;
      if (slot.task.Failed()) slot.ok = false;
      if (slot.ok) {
        r->downloadedSize += patchPlan.Spent(r->list[i]);
        slot.bytes = 0;
        report();
      } else {
        fail();
      }
    }
    startMore();     // the next transfers get under way first,
    installReady();  // then the checked ones go into place while those arrive
    if (r->running > 0) StartTask(SettleWhenOneEnds(r->shared_from_this()));
  };
  startMore();
  installReady();  // entries that were there already
  if (r->running > 0) {
    StartTask(SettleWhenOneEnds(run));
    // The condition owns nothing (this frame holds the schedule): one that owned a share was
    // freed early by the compiler's handling of the awaited temporary.
    co_await engine::WaitUntil{[r] { return r->running == 0; }};
  }
  r->settle = nullptr;
  installReady();
  if (!r->failed && r->installed < r->list.size()) fail();  // not reached: all ended checked
  // The new names stand on the disk (their bytes did before their renames) before the version
  // file can name them. A stop before this leaves each bundle old or new, and the old version
  // file: the next update fetches again.
  try {
    for (const auto& folder : r->folders) engine::SyncFolder(folder);
  } catch (const std::exception& e) {
    Log::ErrorF("{0} 下载出错: {1}", "Bundles", e.what());
    bundleFailure = EnBundleFailure::Download;
    fail();
  }
  if (r->failed) {
    bundleFailure = r->failure == EnBundleFailure::None ? EnBundleFailure::Download : r->failure;
    hasError = true;
    if (callback) std::exchange(callback, nullptr)(false);
  }
  if (!hasError) {
    // Every bundle of the new version stands checked: only now does its version file replace
    // the old one.
    Log::Info("写入远程 Version 文件");
    try {
      engine::WriteFileAtomic(VERSION_FILE_PATH, JsonTraits<std::optional<BrixVersionInfo>>::Write(
                                                     updateInfo->remoteVersionInfo));
    } catch (const std::exception& e) {
      Log::ErrorF("写入远程 Version 文件失败: {0}", e.what());
      bundleFailure = EnBundleFailure::Download;
      if (callback) std::exchange(callback, nullptr)(false);
      co_return;
    }
    co_await engine::NextFrame{};
    currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
    UpdateUIState(Text("state_update_finished"));
  }
  if (callback) callback(true);
}

}  // namespace brix
