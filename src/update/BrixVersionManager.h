#pragma once
// Brings the content in the writable data folder up to date before the game starts: copies the
// bundles out of the package when it is newer, optionally fetches the content server's version
// file, downloads changed bundles, checks every bundle's MD5, then lets the game start. It
// reports only through events (state lines, progress, one-button message boxes, a question).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BrixEventParam.h"
#include "core/BrixSingleton.h"
#include "engine/Task.h"
#include "update/BrixVersionInfo.h"

namespace brix {

class BrixVersionManager : public BrixSingleton<BrixVersionManager> {
 public:
  enum class EnProcessType { Normal = 0, Fix = 1 };
  struct UpdateInfo {
    BrixVersionInfo remoteVersionInfo;
    std::vector<VersionBundleInfo> updateBundleList;
  };
  using ProcessAction = std::function<void(EnProcessType)>;
  using VersionCallback = std::function<void(bool ok, int64_t totalByte, bool askForUpdate)>;
  using BundleCallback = std::function<void(bool ok)>;

  static inline std::string REMOTE_URL;
  static inline std::string GAME_IDENTIFER = "_undefine_";
  static inline std::string VERSION_FILE_DIR;
  static inline std::string VERSION_FILE_PATH;
  static inline std::string IN_VERSION_FILE_PATH;
  // One record per kind, overwritten before each send: queued events show the last values.
  static inline const auto versionStateParam = std::make_shared<OnVersionStateParam>();
  static inline const auto updateProgressParam = std::make_shared<OnUpdateProgressParam>();
  static inline const auto msgBoxParam = std::make_shared<OnVersionMsgBoxParam>();
  static inline const auto askForUpdateParam = std::make_shared<OnAskForUpdateParam>();

  bool ignoreUpdate = false;
  // Remote steps are off unless the start scene sets this to false.
  bool FORCE_IGNORE_UPDATE = true;
  std::optional<BrixVersionInfo> currVersionInfo;
  std::optional<BrixVersionInfo> remoteVersionInfo;
  std::optional<UpdateInfo> updateInfo;
  ProcessAction actionTryUnCompress, actionUpdateVersionFile, actionUpdateBundles, actionCheckAssets,
      actionForceUpdateVersionFile;
  std::function<void()> onUpdateEndCallback;

  void StartUpdate(std::string gameIdentifer, std::function<void()> onUpdateEndCallback);
  void UnCompressBundle();
  bool CheckBundleCorrect();
  engine::Task TryUpdateVersion(VersionCallback callback, bool force);
  engine::Task TryUpdateBundle(BundleCallback callback);

  std::optional<BrixVersionInfo> LoadVersionInfo(const std::string& path);
  void TryCreateBundleDir();
  void TryDeleteBundleDir();
  std::optional<std::string> GetLocalBundleMD5(const std::optional<std::string>& bundle_name);

  void UpdateUIState(const std::string& msg);
  void UpdateUIDownload(int64_t total, int64_t downloaded);
  void OnMsgBoxWithLanKey(const std::string& msgKey, const std::string& btnTextKey,
                          std::function<void()> callback);

  // A bundle name from a version file may only name a file inside the data folder: relative,
  // "/"-separated, without ".." segments, backslashes or empty parts.
  static bool IsSafeBundleName(const std::optional<std::string>& bundle_name);

 protected:
  void InitOnCreate() override;

 private:
  void InitProcessChain();
  void StartNormalProcess();
  void AfterCopyOut();
  engine::Task AndroidProcess(std::function<void()> doneCallback);
  void IgnoreUpdateAndEnterGame();
  void TryUnCompress(EnProcessType param);
  void UpdateVersionFile(EnProcessType param);
  void UpdateBundles(EnProcessType param);
  void CheckAssets(EnProcessType param);
  void ForceUpdateVersionFile(EnProcessType param);
  static std::string PlatformFolder();
};

const char* EnProcessTypeName(BrixVersionManager::EnProcessType t);

}  // namespace brix
