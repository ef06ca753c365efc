#include "update/BrixVersionManager.h"

#include <filesystem>
#include <fstream>

#include "core/AppConfig.h"
#include "core/BrixEventManager.h"
#include "core/BrixUtils.h"
#include "engine/App.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "update/UpdateFiles.h"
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
  VERSION_FILE_DIR = d.dataPath + "/Bundles/";
  VERSION_FILE_PATH = d.dataPath + "/Bundles/version.json";
  IN_VERSION_FILE_PATH = d.StreamingPath() + "/Bundles/version.json";
  std::string url = BrixGameConfig::Inst()->ResRemoveUrl();
  if (url.empty()) {
    REMOTE_URL = AppConfig::Inst()->ResRemoteUrl.value_or("");
    Log::InfoF(">>>>>> 使用[AppConfig]的热更新URL: {0}", REMOTE_URL);
  } else {
    REMOTE_URL = url;
    Log::InfoF(">>>>>> 使用[配置]的热更新URL: {0}", REMOTE_URL);
  }
  // Appends to the identifier held now (the default); StartUpdate then sets the caller's.
  if (AppConfig::Inst()->IsDevelopmentChannel()) GAME_IDENTIFER = engine::Format("{0}_dev", GAME_IDENTIFER);
}

std::optional<BrixVersionInfo> BrixVersionManager::LoadVersionInfo(const std::string& path) {
  Log::InfoF("加载 Version 文件: {0}", path);
  try {
    if (!engine::FileExists(path)) {
      Log::Info("Version 文件不存在");
      return std::nullopt;
    }
    std::string text = engine::ReadFileText(path);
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
  fs::create_directories(VERSION_FILE_DIR);
}

void BrixVersionManager::TryDeleteBundleDir() {
  std::error_code ec;
  if (fs::exists(VERSION_FILE_DIR, ec)) fs::remove_all(VERSION_FILE_DIR);
}

bool BrixVersionManager::IsSafeBundleName(const std::optional<std::string>& name) {
  if (!name || name->empty() || name->front() == '/' || name->find('\\') != std::string::npos ||
      name->find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  for (;;) {
    size_t slash = name->find('/', start);
    std::string_view part(name->data() + start, (slash == std::string::npos ? name->size() : slash) - start);
    if (part.empty() || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::string> BrixVersionManager::GetLocalBundleMD5(
    const std::optional<std::string>& bundle_name) {
  if (!IsSafeBundleName(bundle_name)) return std::nullopt;
  std::string path = engine::device().dataPath + "/" + *bundle_name;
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
  InitProcessChain();
  StartNormalProcess();
}

void BrixVersionManager::InitProcessChain() {
  actionTryUnCompress = [this](EnProcessType p) { TryUnCompress(p); };
  actionUpdateVersionFile = [this](EnProcessType p) { UpdateVersionFile(p); };
  actionUpdateBundles = [this](EnProcessType p) { UpdateBundles(p); };
  actionCheckAssets = [this](EnProcessType p) { CheckAssets(p); };
  actionForceUpdateVersionFile = [this](EnProcessType p) { ForceUpdateVersionFile(p); };
}

void BrixVersionManager::StartNormalProcess() {
  TryCreateBundleDir();
  Log::InfoF("Platform: {0}", engine::PlatformName(engine::device().platform));
  if (BrixUtils::IsAndroid()) {
    Log::Info("开始Android流程");
    StartTask(AndroidProcess(nullptr));
    return;
  }
  Log::Info("开始非Android流程");
  actionTryUnCompress(EnProcessType::Normal);
  AfterCopyOut();
}

void BrixVersionManager::AfterCopyOut() {
  if (FORCE_IGNORE_UPDATE)
    IgnoreUpdateAndEnterGame();
  else
    actionUpdateVersionFile(EnProcessType::Normal);
}

void BrixVersionManager::TryUnCompress(EnProcessType param) {
  Log::InfoF("Action>>> 解压: {0}", EnProcessTypeName(param));
  currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
  if (currVersionInfo) {
    auto inPackage = LoadVersionInfo(IN_VERSION_FILE_PATH);
    if (!inPackage) {
      Log::Error("逻辑错误: 加载包里的 Version 文件失败");
      return;
    }
    try {
      if (currVersionInfo->GetVersionLong() >= inPackage->GetVersionLong()) {
        Log::Info("包里Bundle版本 <= Persistent Bundle版本，无需解压~");
        return;
      }
    } catch (const std::exception& e) {
      // A version that does not read as numbers cannot be compared: the package's copy wins.
      Log::ErrorF("Version 比较出错: {0}", e.what());
    }
    Log::Info("包里的Bundle版本 > Persistent Bundle 版本，重新解压");
  }
  UpdateUIState(Text("state_uncompress_res"));
  UnCompressBundle();
  currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
}

void BrixVersionManager::UnCompressBundle() {
  TryDeleteBundleDir();
  TryCreateBundleDir();
  Log::Info("尝试从 Steaming 拷贝Bundle 到 Persistent");
  const engine::Device& d = engine::device();
  try {
    if (!engine::FileExists(IN_VERSION_FILE_PATH)) {
      Log::Error("Bundle拷贝失败: 包里没有 Version 文件");
      return;
    }
    std::string text = engine::ReadFileText(IN_VERSION_FILE_PATH);
    Log::InfoF("Text: {0}", text);
    auto info = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
    if (!info) return;
    const auto& list = info->bundles ? *info->bundles : std::vector<VersionBundleInfo>{};
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
      UpdateUIState(engine::Format(Text("state_uncompress_progress"), i + 1, n));
      const auto& entry = list[i];
      if (!IsSafeBundleName(entry.bundle_name))
        throw std::invalid_argument("refused bundle name '" + entry.bundle_name.value_or("") + "'");
      std::string source = engine::Format("{0}/{1}", d.StreamingPath(), *entry.bundle_name);
      std::string destination = engine::Format("{0}/{1}", d.dataPath, *entry.bundle_name);
      Log::InfoF("拷贝Bundle， {0} -> {1}", source, destination);
      CopyFileReplacing(source, destination);
    }
    CopyFileReplacing(IN_VERSION_FILE_PATH, VERSION_FILE_PATH);
  } catch (const std::exception& e) {
    Log::ErrorF("Bundle拷贝出错! {0}", e.what());
  }
}

engine::Task BrixVersionManager::AndroidProcess(std::function<void()> doneCallback) {
  const engine::Device& d = engine::device();
  UpdateUIState(Text("state_fetching_version"));
  currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
  auto request = engine::WebRequest::Get(IN_VERSION_FILE_PATH);
  request->Send();
  co_await request->UntilDone();
  Log::InfoF("包里的 Version 文件获取完成: {0}", engine::WebRequestResultName(request->result()));
  bool copy = request->result() == engine::WebRequestResult::Success;
  std::string packageText;
  std::optional<BrixVersionInfo> inPackage;
  if (copy) {
    try {
      packageText = request->text();
      inPackage = JsonTraits<std::optional<BrixVersionInfo>>::Read(packageText);
      if (currVersionInfo) {
        if (!inPackage) {
          Log::Error("逻辑错误: 加载包里的 Version 文件失败");
          copy = false;
        } else if (currVersionInfo->GetVersionLong() >= inPackage->GetVersionLong()) {
          Log::Info("包里Bundle版本 <= Persistent Bundle版本，无需解压~");
          copy = false;
        } else {
          Log::Info("包里的Bundle版本 > Persistent Bundle 版本，重新解压");
          UpdateUIState(Text("state_uncompress_res"));
        }
      }
    } catch (const std::exception& e) {
      Log::ErrorF("异常了: {0}", e.what());
      copy = false;
    }
  }
  request.reset();
  if (copy && inPackage) {
    Log::Info("开始解压Bundle");
    TryDeleteBundleDir();
    TryCreateBundleDir();
    const auto list = inPackage->bundles ? *inPackage->bundles : std::vector<VersionBundleInfo>{};
    const size_t count = list.size();
    size_t index = 0;
    bool hasError = false;
    for (const auto& entry : list) {
      index += 1;
      const bool safe = IsSafeBundleName(entry.bundle_name);
      std::string name = entry.bundle_name.value_or("");
      std::string source = engine::Format("{0}/{1}", d.StreamingPath(), name);
      std::string destination = engine::Format("{0}/{1}", d.dataPath, name);
      UpdateUIState(engine::Format(Text("state_uncompress_progress"), count, index));
      if (!safe) {
        Log::ErrorF("本地Bundle下载失败: {0}, {1}", "refused bundle name", source);
        hasError = true;
        break;
      }
      auto get = engine::WebRequest::Get(source);
      get->Send();
      co_await get->UntilDone();
      bool written = false;
      if (get->result() == engine::WebRequestResult::Success) {
        try {
          engine::WriteFileAtomic(destination, get->data());
          written = true;
          Log::InfoF("拷贝Bundle， {0} -> {1}", source, destination);
        } catch (const std::exception& e) {
          Log::ErrorF("本地Bundle下载失败: {0}, {1}", e.what(), source);
        }
      } else {
        Log::ErrorF("本地Bundle下载失败: {0}, {1}", engine::WebRequestResultName(get->result()), source);
      }
      if (!written) {
        hasError = true;
        break;
      }
    }
    if (!hasError) {
      try {
        engine::WriteFileAtomic(VERSION_FILE_PATH, packageText);
      } catch (const std::exception& e) {
        Log::ErrorF("本地Bundle下载失败: {0}, {1}", e.what(), VERSION_FILE_PATH);
      }
      currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
    }
  }
  if (doneCallback) doneCallback();
  AfterCopyOut();
}

void BrixVersionManager::UpdateVersionFile(EnProcessType param) {
  Log::InfoF("Action>>> 获取远程版本文件: {0}", EnProcessTypeName(param));
  StartTask(TryUpdateVersion(
      [this, param](bool ok, int64_t totalByte, bool askForUpdate) {
        if (!ok) {
          OnMsgBoxWithLanKey("update_failed_network_error", "btn_text_retry",
                             [this, param] { actionUpdateVersionFile(param); });
        } else if (!askForUpdate) {
          actionUpdateBundles(param);
        } else {
          Log::InfoF("需要询问用户是否更新，更新流量: {0}", totalByte);
          askForUpdateParam->totalByte = totalByte;
          askForUpdateParam->callback = [this, param] { actionUpdateBundles(param); };
          BrixEventManager::Inst()->SendEvent(EventID::Event_AskForUpdate, askForUpdateParam);
        }
      },
      false));
}

void BrixVersionManager::UpdateBundles(EnProcessType param) {
  Log::InfoF("Action>>> 更新Bundle: {0}", EnProcessTypeName(param));
  StartTask(TryUpdateBundle([this, param](bool ok) {
    if (!ok)
      OnMsgBoxWithLanKey("update_failed_download_error", "btn_text_retry",
                         [this, param] { actionUpdateBundles(param); });
    else
      actionCheckAssets(param);
  }));
}

void BrixVersionManager::CheckAssets(EnProcessType param) {
  Log::InfoF("Action>>> 校对资源: {0}", EnProcessTypeName(param));
  if (CheckBundleCorrect()) {
    UpdateUIState(Text("state_entering_game"));
    AppConfig::ASSETS_VERSION = currVersionInfo->version.value_or("");
    BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateEnd);
    if (onUpdateEndCallback) onUpdateEndCallback();
  } else {
    Log::Info("更新完Bundle后，发现文件不对");
    OnMsgBoxWithLanKey("update_failed_asset_error", "btn_text_exit", [] { engine::App::Current().Quit(1); });
  }
}

void BrixVersionManager::ForceUpdateVersionFile(EnProcessType param) {
  Log::InfoF("Action>>> 强制获取远程版本文件: {0}", EnProcessTypeName(param));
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
  if (!currVersionInfo) return false;
  const auto& list = currVersionInfo->bundles ? *currVersionInfo->bundles : std::vector<VersionBundleInfo>{};
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    UpdateUIState(engine::Format(Text("state_checking_res_progress"), i + 1, n));
    auto local = GetLocalBundleMD5(list[i].bundle_name);
    if (local != list[i].md5) {
      Log::ErrorF("MD5 不匹配： {0}, FileMD5: {1}, bInfoMD5: {2}", list[i].bundle_name.value_or(""),
                  local.value_or(""), list[i].md5.value_or(""));
      return false;
    }
  }
  Log::Info("本地Bundle文件检完全正确");
  return true;
}

void BrixVersionManager::IgnoreUpdateAndEnterGame() {
  UpdateUIState(Text("state_entering_game"));
  if (currVersionInfo)
    AppConfig::ASSETS_VERSION = currVersionInfo->version.value_or("");
  else
    Log::Warning("没有已安装的 Version 信息, ASSETS_VERSION 保持不变");
  BrixEventManager::Inst()->SendEvent(EventID::Event_OnUpdateEnd);
  if (onUpdateEndCallback) onUpdateEndCallback();
}

std::string BrixVersionManager::PlatformFolder() { return BrixUtils::IsiOS() ? "iOS" : "Android"; }

}  // namespace brix
