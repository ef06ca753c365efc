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
#include "engine/net/WebRequest.h"
#include "update/BrixVersionInfo.h"
#include "update/PatchPlan.h"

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

  // Removes what a stopped update left in the bundle folder: copies, temporary version files, and
  // downloads that `keepDownload` (given the download's path) does not want resumed.
  void RemoveScratchFiles(const std::function<bool(const std::string&)>& keepDownload);

  void UpdateUIState(const std::string& msg);
  void UpdateUIDownload(int64_t total, int64_t downloaded);
  void OnMsgBoxWithLanKey(const std::string& msgKey, const std::string& btnTextKey,
                          std::function<void()> callback);

  // Why the last bundle step failed; it picks the message box.
  enum class EnBundleFailure { None, Download, DiskSpace, Refused };
  EnBundleFailure bundleFailure = EnBundleFailure::None;
  // Why the last version step failed: the file did not arrive or read, or (signed content) it
  // arrived but did not verify, or its signature's time is over. It picks the message box.
  enum class EnVersionFailure { None, Network, Unverified, Expired };
  EnVersionFailure versionFailure = EnVersionFailure::None;
  // Which bundles of the update come as patches (BrixVersionManagerPatch.cpp).
  PatchPlan patchPlan;
  // The installed entries the last check found wrong or missing, each name once.
  std::vector<VersionBundleInfo> damagedBundles;

 protected:
  void InitOnCreate() override;

 private:
  void InitProcessChain();
  void StartNormalProcess();
  void AfterCopyOut();
  engine::Task AndroidProcess(std::function<void()> doneCallback);
  void IgnoreUpdateAndEnterGame();
  // The app configuration's AllowOfflineStart: after the server's version file failed, the game
  // starts with the installed content when every installed bundle checks out.
  bool TryOfflineStart();
  void TryUnCompress(EnProcessType param);
  void UpdateVersionFile(EnProcessType param);
  void UpdateBundles(EnProcessType param);
  void CheckAssets(EnProcessType param);
  void ForceUpdateVersionFile(EnProcessType param);
  static std::string PlatformFolder();

  // Reads package files: through web requests on Android, straight from the disk elsewhere.
  struct PackageReader {
    virtual ~PackageReader() = default;
    virtual engine::Task ReadText(std::string path, std::string& text, bool& ok, std::string& why) = 0;
    // Copies a package file to `scratch`, replacing it.
    virtual engine::Task CopyTo(std::string path, std::string scratch, bool& ok, std::string& why) = 0;
  };
  struct FileReader;
  struct WebReader;
  // The copy-out, on both kinds of platform: whether the package replaces the installed content,
  // then every bundle and the version file last.
  engine::Task CopyOut(PackageReader& reader, bool android);
  bool PackageReplacesInstalled(const std::optional<BrixVersionInfo>& package);
  engine::Task CopyOutBundles(PackageReader& reader, bool android, const BrixVersionInfo& package,
                              const std::string& packageText);
  // Waits for a transfer, reporting its bytes every 0.1 s; gives it up when it stalls and, for
  // bundles, after the grace wait on trouble. `stalled` tells which.
  engine::Task AwaitTransfer(engine::WebRequest& request, std::function<void(uint64_t)> progress, bool grace,
                             bool& stalled);
  // Downloads and checks one bundle into its scratch file beside the target; `ok` when it stands
  // checked there. `sent` runs once the transfer is under way, so the caller can put the
  // previous bundle into place (flushing it) while this one arrives.
  engine::Task DownloadBundle(const VersionBundleInfo& entry, std::function<void(uint64_t)> progress,
                              std::function<void()> sent, bool& ok, const std::string& version);
  // Downloads `patch` and applies it to the installed copy of `entry` into the entry's scratch
  // file, checked like a whole download; `ok` when it stands checked there. On failure nothing of
  // it is left, the plan knows, and `progress` goes on counting from the patch bytes received.
  engine::Task DownloadPatch(const VersionBundleInfo& entry, const VersionPatchInfo& patch,
                             std::function<void(uint64_t)>& progress, std::function<void()>& sent, bool& ok);
  // Mends the damaged installed bundles before the check gives up: copies them again from the
  // package when it holds the installed version, else fetches them again from the server's folder
  // of that version, each checked like any download. `ok` when every one stands mended.
  engine::Task RepairBundles(bool& ok);
  // The package's part of the repair: the entries it can copy leave `damaged`.
  engine::Task CopyBackFromPackage(std::vector<VersionBundleInfo>& damaged);
};

const char* EnProcessTypeName(BrixVersionManager::EnProcessType t);

}  // namespace brix
