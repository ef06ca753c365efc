// The repair before the check gives up: installed bundles whose bytes differ from the installed
// version file are copied again from the package or fetched again from the server's folder of the
// installed version, and put into place only once checked.
#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "resources/ContentLayout.h"
#include "update/BrixVersionManager.h"
#include "update/UpdateFiles.h"

namespace brix {
using engine::Log;

engine::Task BrixVersionManager::RepairBundles(bool& ok) {
  ok = false;
  std::vector<VersionBundleInfo> damaged = damagedBundles;
  const std::string version = currVersionInfo ? currVersionInfo->version.value_or("") : std::string();
  Log::WarningF("修复损坏的Bundle: {0} 个, 版本 {1}", damaged.size(), version);
  co_await CopyBackFromPackage(damaged);
  if (damaged.empty()) {
    ok = true;
    co_return;
  }
  if (REMOTE_URL.empty()) {
    Log::Error("无法修复: 包里没有这个版本, 也没有内容服务器");
    co_return;
  }
  int64_t total = 0, done = 0;
  for (const auto& b : damaged) total += std::max<int64_t>(b.size, 0);
  UpdateUIDownload(total, 0);
  for (const auto& entry : damaged) {
    const std::string name = entry.bundle_name.value_or("");
    bool fetched = false;
    co_await DownloadBundle(
        entry, [&](uint64_t bytes) { UpdateUIDownload(total, done + static_cast<int64_t>(bytes)); }, nullptr,
        fetched, version);
    if (!fetched) {
      Log::ErrorF("无法修复: {0}", name);
      co_return;
    }
    const std::string target = content::VersionFilePath::Parse(name)->In(engine::device().dataPath);
    const std::string partial = target + std::string(content::kDownloadSuffix);
    try {
      InstallScratch(partial, target);
      engine::RemoveFile(content::DownloadRecordOf(partial));
    } catch (const std::exception& e) {
      Log::ErrorF("无法修复: {0}: {1}", name, e.what());
      co_return;
    }
    done += std::max<int64_t>(entry.size, 0);
    UpdateUIDownload(total, done);
    Log::InfoF("已从服务器修复: {0}", name);
  }
  ok = true;
}

}  // namespace brix
