/*
 * Drives the update as a chain of steps: prepare the bundle folder, copy out of the package, fetch
 * the server's version file, fetch the bundles, check them, enter the game. The steps call one
 * another through the action members, which StartUpdate fills before the first step runs, and the
 * retry buttons call the same members again. Steps that wait run as tasks and report through a
 * callback; versionFailure and bundleFailure then tell which message box fits. currVersionInfo
 * describes the installed content, and the check compares the files on disk with it. Both ways
 * into the game end with the same event, followed by the caller's callback.
 */
#include "update/BrixVersionManager.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "core/AppConfig.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "resources/ContentLayout.h"
#include "update/UpdateFiles.h"
#include "update/UpdateSettings.h"
#include "update/UpdateText.h"

namespace brix {
namespace fs = std::filesystem;
using engine::Log;

const char* EnProcessTypeName(BrixVersionManager::EnProcessType t) {
  return t == BrixVersionManager::EnProcessType::Fix ? "Fix" : "Normal";
}

// ---------------------------------------------------------------------------------------------
// State, paths and reporting

void BrixVersionManager::InitOnCreate() {
  const engine::Device& d = engine::device();
  VERSION_FILE_DIR = d.dataPath + "/" + std::string(content::kBundlesFolder);
  VERSION_FILE_PATH = d.dataPath + "/" + content::VersionFileInFolder();
  IN_VERSION_FILE_PATH = d.StreamingPath() + "/" + content::VersionFileInFolder();
  AppConfig* app = AppConfig::Inst();
  if (!app) AppConfig::LogMissing();  // the start-up stops; the manager must not fail before it
  // A URL from BrixGameConfig wins; the one in AppConfig is the fallback. With neither, REMOTE_URL
  // ends up empty.
  std::string url = BrixGameConfig::Inst()->ResRemoveUrl();
  if (url.empty()) {
    REMOTE_URL = app ? app->ResRemoteUrl.value_or("") : std::string();
    Log::InfoF(">>>>>> 使用[AppConfig]的热更新URL: {0}", REMOTE_URL);
  } else {
    REMOTE_URL = url;
    Log::InfoF(">>>>>> 使用[配置]的热更新URL: {0}", REMOTE_URL);
  }
  // Appends to the identifier held now (the default); StartUpdate then sets the caller's.
  if (app && app->IsDevelopmentChannel()) GAME_IDENTIFER = engine::Format("{0}_dev", GAME_IDENTIFER);
}

// A missing, empty or malformed file and one that holds the literal null all give none, so callers
// need no exception handling but can tell the cases apart only by the log.
std::optional<BrixVersionInfo> BrixVersionManager::LoadVersionInfo(const std::string& path) {
  Log::InfoF("加载 Version 文件: {0}", path);
  try {
    if (!engine::FileExists(path)) {
      Log::Info("Version 文件不存在");
      return std::nullopt;
    }
    std::string text = engine::ReadFileText(path, UpdateSettings::maxVersionFileBytes);
    if (text.empty()) {
      Log::Info("Version 文件内容为空");
      return std::nullopt;
    }
    auto info = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
    if (info) Log::InfoF("Version 信息加载成功: {0}", info->version.value_or(""));
    return info;
  } catch (const std::exception& e) {
    Log::ErrorF("读取Version文件出错: {0}", e.what());
    return std::nullopt;
  }
}

void BrixVersionManager::TryCreateBundleDir() {
  std::error_code ec;
  if (fs::is_directory(VERSION_FILE_DIR, ec)) {
    Log::Info("Persistent Bundle 目录已存在，不需要创建");
    return;
  }
  Log::Info("创建 Persistent Bundle 目录");
  // Called without an error code, so a folder that cannot be created throws here, unlike the
  // lookup above, which just counts as "not there".
  fs::create_directories(VERSION_FILE_DIR);
}

void BrixVersionManager::TryDeleteBundleDir() {
  std::error_code ec;
  if (!fs::exists(VERSION_FILE_DIR, ec)) return;
  // The version file goes first: a wipe that stops half-way leaves no version file, so the next
  // start copies again.
  engine::RemoveFile(VERSION_FILE_PATH);
  engine::FileFaults::Check(engine::FileOp::Remove, VERSION_FILE_DIR);
  fs::remove_all(VERSION_FILE_DIR);
}

void BrixVersionManager::RemoveScratchFiles(const std::function<bool(const std::string&)>& keepDownload) {
  std::error_code ec;
  // Paths are collected first and deleted afterwards, because removing files during a recursive
  // walk leaves it unspecified what the iterator still visits. If the folder cannot be opened, the
  // loop ends at once and nothing is deleted.
  std::vector<std::string> scratch;
  for (auto it = fs::recursive_directory_iterator(VERSION_FILE_DIR, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (it->is_regular_file(ec) && content::IsScratchFileName(path)) scratch.push_back(path);
  }
  for (const auto& path : scratch) {
    std::string download = path;
    // Turns the name of a record into the name of its download by cutting the tail. This relies on
    // kDownloadEntrySuffix beginning with kDownloadSuffix: with suffixes of 9 and 5 characters, a
    // path of 20 is cut to 20 - 9 + 5 = 16, which still ends in the download suffix.
    if (download.ends_with(content::kDownloadEntrySuffix))
      download.resize(download.size() - content::kDownloadEntrySuffix.size() +
                      content::kDownloadSuffix.size());
    // A download and its record stay or go together.
    if (download.ends_with(content::kDownloadSuffix) && keepDownload && keepDownload(download)) continue;
    Log::InfoF("删除上次更新留下的临时文件: {0}", path);
    // A file that cannot be removed is logged and the loop goes on, so one failure neither keeps
    // the other leftovers nor stops the start.
    try {
      engine::RemoveFile(path);
    } catch (const std::exception& e) {
      Log::Error(e.what());
    }
  }
}

// None stands for several cases: no name, a name that VersionFilePath refuses, no such file, or a
// file that could not be hashed. The name must go through Parse before it becomes a path.
std::optional<std::string> BrixVersionManager::GetLocalBundleMD5(
    const std::optional<std::string>& bundle_name) {
  auto name = bundle_name ? content::VersionFilePath::Parse(*bundle_name) : std::nullopt;
  if (!name) return std::nullopt;
  std::string path = name->In(engine::device().dataPath);
  if (!engine::FileExists(path)) return std::nullopt;
  try {
    return BrixUtils::GetMD5HashFromFile(path);
  } catch (const std::exception& e) {
    Log::Error(e.what());
    return std::nullopt;
  }
}

void BrixVersionManager::UpdateUIState(const std::string& msg) {
  versionStateParam->state = msg;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnVersionState, versionStateParam);
}

void BrixVersionManager::UpdateUIDownload(int64_t total, int64_t downloaded) {
  updateProgressParam->totalUpdateSize = total;
  updateProgressParam->nowUpdatedSize = downloaded;
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateProgress, updateProgressParam);
}

void BrixVersionManager::OnMsgBoxWithLanKey(const std::string& msgKey, const std::string& btnTextKey,
                                            std::function<void()> callback) {
  // The box waits for a button: say which, so a run that stops here shows why in its log.
  Log::InfoF("message box: {0} (button {1})", msgKey, btnTextKey);
  // The shared record holds one callback, so a second box replaces the callback of the first. The
  // flow goes no further by itself: the callback is what continues it.
  msgBoxParam->msg = msgKey;
  msgBoxParam->btnText = btnTextKey;
  msgBoxParam->callback = std::move(callback);
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnVersionMsgBox, msgBoxParam);
}

// ---------------------------------------------------------------------------------------------
// The process

void BrixVersionManager::StartUpdate(std::string gameIdentifer, std::function<void()> callback) {
  GAME_IDENTIFER = std::move(gameIdentifer);
  onUpdateEndCallback = std::move(callback);
  // Must come before StartNormalProcess, because calling an empty std::function throws.
  InitProcessChain();
  StartNormalProcess();
}

// The lambdas hold a plain `this`, so the manager must outlive every step and every open message
// box.
void BrixVersionManager::InitProcessChain() {
  actionTryUnCompress = [this](EnProcessType p) { TryUnCompress(p); };
  actionUpdateVersionFile = [this](EnProcessType p) { UpdateVersionFile(p); };
  actionUpdateBundles = [this](EnProcessType p) { UpdateBundles(p); };
  actionCheckAssets = [this](EnProcessType p) { CheckAssets(p); };
  actionForceUpdateVersionFile = [this](EnProcessType p) { ForceUpdateVersionFile(p); };
}

void BrixVersionManager::StartNormalProcess() {
  TryCreateBundleDir();
  // Downloads with their entry record may still resume once the server's list is known.
  RemoveScratchFiles(
      [](const std::string& download) { return engine::FileExists(content::DownloadRecordOf(download)); });
  Log::InfoF("Platform: {0}", engine::PlatformName(engine::device().platform));
  if (BrixUtils::IsAndroid()) {
    Log::Info("开始Android流程");
    // The Android copy-out runs as a task and is not finished when StartTask returns, so
    // AfterCopyOut must not be called from here. On other platforms the copy-out is a plain call
    // and the next step follows directly.
    StartTask(AndroidProcess(nullptr));
    return;
  }
  Log::Info("开始非Android流程");
  actionTryUnCompress(EnProcessType::Normal);
  AfterCopyOut();
}

// With FORCE_IGNORE_UPDATE set, the chain ends here: the server is not asked and the game starts
// with what the copy-out left.
void BrixVersionManager::AfterCopyOut() {
  if (FORCE_IGNORE_UPDATE) {
    RemoveScratchFiles(nullptr);  // no download will resume
    IgnoreUpdateAndEnterGame();
  } else
    actionUpdateVersionFile(EnProcessType::Normal);
}

void BrixVersionManager::UpdateVersionFile(EnProcessType param) {
  Log::InfoF("Action>>> 获取远程版本文件: {0}", EnProcessTypeName(param));
  StartTask(TryUpdateVersion(
      [this, param](bool ok, int64_t totalByte, bool askForUpdate) {
        if (!ok) {
          // A file that did not verify or has expired leads straight to a retry box. Just the
          // remaining failures, such as an unreachable server, may fall back to the offline start,
          // which enters the game itself when it returns true.
          if (versionFailure == EnVersionFailure::Unverified) {
            OnMsgBoxWithLanKey("update_failed_signature_error", "btn_text_retry",
                               [this, param] { actionUpdateVersionFile(param); });
          } else if (versionFailure == EnVersionFailure::Expired) {
            OnMsgBoxWithLanKey("update_failed_content_expired", "btn_text_retry",
                               [this, param] { actionUpdateVersionFile(param); });
          } else if (!TryOfflineStart()) {
            OnMsgBoxWithLanKey("update_failed_network_error", "btn_text_retry",
                               [this, param] { actionUpdateVersionFile(param); });
          }
        } else if (!askForUpdate) {
          actionUpdateBundles(param);
        } else {
          Log::InfoF("需要询问用户是否更新，更新流量: {0}", totalByte);
          Log::InfoF("message box: {0} (button {1})", "msg_ask_for_update", "btn_update");
          askForUpdateParam->totalByte = totalByte;
          // Nothing is downloaded until this callback runs; there is no separate path for a
          // refusal.
          askForUpdateParam->callback = [this, param] { actionUpdateBundles(param); };
          BrixEventManager::Inst()->SendEvent(EventID::Event_AskForUpdate, askForUpdateParam);
        }
      },
      false));
}

void BrixVersionManager::UpdateBundles(EnProcessType param) {
  Log::InfoF("Action>>> 更新Bundle: {0}", EnProcessTypeName(param));
  StartTask(TryUpdateBundle([this, param](bool ok) {
    if (ok) {
      // The chain moves on to the check only after success. A refused download goes back to the
      // version file, since repeating it with the same list would meet the same mismatch. Other
      // failures repeat this step, and disk space differs from them just in the text shown.
      actionCheckAssets(param);
    } else if (bundleFailure == EnBundleFailure::Refused) {
      // The server's files do not match what its signed version file says: ask it again.
      OnMsgBoxWithLanKey("update_failed_signature_error", "btn_text_retry",
                         [this, param] { actionUpdateVersionFile(param); });
    } else {
      OnMsgBoxWithLanKey(bundleFailure == EnBundleFailure::DiskSpace ? "update_failed_disk_space"
                                                                     : "update_failed_download_error",
                         "btn_text_retry", [this, param] { actionUpdateBundles(param); });
    }
  }));
}

void BrixVersionManager::CheckAssets(EnProcessType param) {
  Log::InfoF("Action>>> 校对资源: {0}", EnProcessTypeName(param));
  // May dereference currVersionInfo because it runs only after CheckBundleCorrect returned true,
  // which needs that value to be set.
  auto enter = [this] {
    UpdateUIState(Text("state_entering_game"));
    AppConfig::ASSETS_VERSION = currVersionInfo->version.value_or("");
    BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateEnd);
    if (onUpdateEndCallback) onUpdateEndCallback();
  };
  auto giveUp = [this] {
    Log::Info("更新完Bundle后，发现文件不对");
    OnMsgBoxWithLanKey("update_failed_asset_error", "btn_text_exit", [] { engine::App::Current().Quit(1); });
  };
  if (CheckBundleCorrect()) return enter();
  // Without version information there is no list of entries to repair from.
  if (!currVersionInfo) return giveUp();
  // Damaged bytes (a failing disk, a file an earlier run left behind) would lock the game out at
  // every start: they are fetched again before the exit box is the answer.
  StartTask([](BrixVersionManager* self, std::function<void()> enter,
               std::function<void()> giveUp) -> engine::Task {
    // `self`, `enter` and `giveUp` are parameters rather than captures on purpose: parameters are
    // kept in the coroutine's own frame, while captures would die with the temporary lambda,
    // before the repair resumes.
    bool ok = false;
    co_await self->RepairBundles(ok);
    // The repair's own result is not enough: the whole list is hashed again before the game
    // starts. There is one repair attempt, and failing it leads to the exit box.
    if (ok && self->CheckBundleCorrect())
      enter();
    else
      giveUp();
  }(this, enter, giveUp));
}

void BrixVersionManager::ForceUpdateVersionFile(EnProcessType param) {
  Log::InfoF("Action>>> 强制获取远程版本文件: {0}", EnProcessTypeName(param));
  // Wiping comes before the fetch, so a failed fetch leaves an empty folder. The retry calls this
  // whole step again, and success goes on to the bundles without asking the user.
  TryDeleteBundleDir();
  TryCreateBundleDir();
  StartTask(TryUpdateVersion(
      [this, param](bool ok, int64_t, bool) {
        if (!ok) {
          Log::Info("远程版本文件下载失败!");
          OnMsgBoxWithLanKey("update_failed_network_error", "btn_text_retry",
                             [this, param] { actionForceUpdateVersionFile(param); });
          return;
        }
        actionUpdateBundles(param);
      },
      true));
}

bool BrixVersionManager::CheckBundleCorrect() {
  // Cleared first, so the list describes this check alone and not an earlier one.
  damagedBundles.clear();
  if (!currVersionInfo) return false;
  // The two arms of the conditional yield a temporary, so `list` is a copy, kept alive by the
  // reference until the method returns. A version without bundles gives an empty list, which
  // passes the check.
  const auto& list = currVersionInfo->bundles ? *currVersionInfo->bundles : std::vector<VersionBundleInfo>{};
  const size_t n = list.size();
  // Every entry is checked, so a repair knows them all; a name listed twice is hashed once.
  std::map<std::string, std::optional<std::string>> hashed;
  bool right = true;
  for (size_t i = 0; i < n; ++i) {
    UpdateUIState(engine::Format(Text("state_checking_res_progress"), i + 1, n));
    const std::string name = list[i].bundle_name.value_or("");
    // `fresh` is true just for the first entry of a name. For the list a, b, a the third round
    // reuses the stored hash; if a is wrong with the same MD5 both times, it is logged twice but
    // added to damagedBundles once.
    auto [at, fresh] = hashed.try_emplace(name);
    if (fresh) at->second = GetLocalBundleMD5(list[i].bundle_name);
    const auto& local = at->second;
    if (local != list[i].md5) {
      Log::ErrorF("MD5 不匹配： {0}, FileMD5: {1}, bInfoMD5: {2}", name, local.value_or(""),
                  list[i].md5.value_or(""));
      right = false;
      if (fresh) damagedBundles.push_back(list[i]);
    }
  }
  if (!right) return false;
  Log::Info("本地Bundle文件检完全正确");
  return true;
}

bool BrixVersionManager::TryOfflineStart() {
  AppConfig* app = AppConfig::Inst();
  // Offline start is opt-in: without a configuration or with the switch off, the caller shows its
  // network message box.
  if (!app || !app->AllowOfflineStart) return false;
  if (!CheckBundleCorrect()) {
    Log::Warning(
        "offline start: the installed content is incomplete or damaged; the update server is needed");
    return false;
  }
  Log::WarningF(
      "offline start: the update server could not be reached; starting the installed content {0} "
      "(every bundle checked)",
      currVersionInfo->version.value_or(""));
  // Enters the game before returning, so a caller that gets true must not start another step.
  IgnoreUpdateAndEnterGame();
  return true;
}

void BrixVersionManager::IgnoreUpdateAndEnterGame() {
  UpdateUIState(Text("state_entering_game"));
  // Entering without version information is allowed here, unlike in CheckAssets. ASSETS_VERSION is
  // set before the event goes out, so its receivers already find the new value.
  if (currVersionInfo)
    AppConfig::ASSETS_VERSION = currVersionInfo->version.value_or("");
  else
    Log::Warning("没有已安装的 Version 信息, ASSETS_VERSION 保持不变");
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateEnd);
  if (onUpdateEndCallback) onUpdateEndCallback();
}

std::string BrixVersionManager::PlatformFolder() { return content::PlatformFolder(); }

}  // namespace brix
