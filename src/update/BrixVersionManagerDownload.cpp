// One bundle's whole download: resumed when its record names the same entry, capped at its
// declared size, hashed while it arrives and checked (size, MD5, SHA-256), then flushed; a patch
// against the installed copy is tried first when the version file lists one.
#include <chrono>
#include <filesystem>
#include <future>

#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/net/UrlPath.h"
#include "engine/net/WebRequest.h"
#include "resources/ContentLayout.h"
#include "update/BrixVersionManager.h"
#include "update/ContentSignature.h"
#include "update/UpdateFiles.h"
#include "update/UpdateSettings.h"

namespace brix {
namespace fs = std::filesystem;
using engine::Log;
using engine::WebRequestResult;

engine::Task BrixVersionManager::DownloadBundle(const VersionBundleInfo& entry,
                                                std::function<void(uint64_t)> progress,
                                                std::function<void()> sent, bool& ok,
                                                const std::string& version) {
  ok = false;
  const std::string name = entry.bundle_name.value_or("");
  const auto path = content::VersionFilePath::Parse(name);
  if (!path) {  // refused with the version file already; kept as a guard
    Log::ErrorF("{0} 下载出错: {1}", name, "refused bundle name");
    bundleFailure = EnBundleFailure::Download;
    co_return;
  }
  const std::string url =
      engine::Format("{0}/{1}/{2}/Versions/{3}/{4}", REMOTE_URL, GAME_IDENTIFER, PlatformFolder(),
                     engine::PercentEncodePath(version), engine::PercentEncodePath(name));
  Log::InfoF("开始更新Bundle: {0}", url);
  const std::string target = path->In(engine::device().dataPath);
  const std::string partial = target + std::string(content::kDownloadSuffix);
  const std::string record = content::DownloadRecordOf(partial);
  const uint64_t declared = static_cast<uint64_t>(entry.size);
  // Delta: a patch against the installed copy first, unless a whole download of this entry is
  // under way already; whatever goes wrong with the patch, the whole bundle follows below.
  if (const VersionPatchInfo* patch = patchPlan.For(entry); patch && !WholeDownloadUnderWay(partial, entry)) {
    co_await DownloadPatch(entry, *patch, progress, sent, ok);
    if (ok) co_return;
  }
  std::string why, md5, sha256;
  uint64_t size = 0;
  bool finished = false;
  try {
    std::error_code ec;
    fs::create_directories(fs::path(target).parent_path(), ec);
    // A partial download is resumed only when its record names this very entry (the clean-up
    // at the step's start removed every other).
    const bool resumable = engine::FileExists(partial) && engine::FileExists(record) &&
                           engine::ReadFileText(record, 4096) == EntryRecord(entry);
    if (!resumable) {
      engine::RemoveFile(partial);
      // Not flushed: a stopped process loses nothing of it, and after a power cut the partial
      // download beside it is no surer than the record (its bytes are never flushed either). A
      // record lost or stale then makes the download start over, or resume a partial that the
      // whole-file check below turns away; it never puts unchecked bytes into place.
      engine::WriteFileReplacing(record, EntryRecord(entry));
    }
    if (resumable && fs::file_size(partial, ec) == declared && !ec) {
      // Complete already: it only waited for its check.
      Log::InfoF("继续上次的下载: {0}", name);
      md5 = BrixUtils::GetMD5HashFromFile(partial);
      sha256 = Sha256OfFile(partial);
      size = declared;
      finished = true;
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!finished && why.empty()) {
    auto request = engine::WebRequest::Get(url);
    request->SetDownloadPath(partial);
    request->SetResumeDownload(true);
    request->SetMaxBytes(declared);
    request->SetBodyDigests(true);
    request->Send();
    if (sent) std::exchange(sent, nullptr)();
    bool stalled = false;
    co_await AwaitTransfer(*request, progress, true, stalled);
    if (request->resumedBytes() > 0)
      Log::InfoF("继续上次的下载: {0}, 已有 {1} 字节", name, request->resumedBytes());
    if (request->isDone() && request->result() == WebRequestResult::Success) {
      md5 = request->bodyMd5();
      sha256 = request->bodySha256();
      size = request->downloadedBytes();
      finished = true;
    } else {
      why = stalled ? "stalled" : engine::WebRequestResultName(request->result());
      if (!request->error().empty()) why += ": " + request->error();
    }
    request->Abort();
    request->Release();
  }
  if (!finished) {
    Log::ErrorF("{0} 下载出错: {1}", name, why);
    bundleFailure = EnBundleFailure::Download;
    try {
      // Only a partial download that stays for a resume keeps its record.
      if (!engine::FileExists(partial)) engine::RemoveFile(record);
    } catch (const std::exception& e) {
      Log::Error(e.what());
    }
    co_return;
  }
  // Checked before it replaces anything: a wrong file never stands under the bundle's name.
  const std::string wrong = WrongDownload(entry, size, md5, sha256);
  try {
    if (!wrong.empty()) {
      Log::ErrorF("{0} 校验失败, 删除下载: {1}", name, wrong);
      // Under a signature the server sent, in full, other bytes than it vouched for.
      bundleFailure = entry.sha256 && !UpdateSettings::publicKey().empty() ? EnBundleFailure::Refused
                                                                           : EnBundleFailure::Download;
      engine::RemoveFile(partial);
      engine::RemoveFile(record);
      co_return;
    }
    // Its bytes are flushed before anything may rename it into place, on a thread of its own so
    // that the other transfers go on arriving meanwhile. Destroying this task waits for it.
    auto flushing = std::async(std::launch::async, [partial] { engine::SyncFile(partial); });
    co_await engine::WaitUntil{
        [&] { return flushing.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready; }};
    flushing.get();
    ok = true;
  } catch (const std::exception& e) {
    Log::ErrorF("{0} 下载出错: {1}", name, e.what());
    bundleFailure = EnBundleFailure::Download;
  }
}

}  // namespace brix
