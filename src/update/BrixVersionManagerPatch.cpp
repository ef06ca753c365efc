// A bundle that comes as a patch: the patch is downloaded like a bundle (capped at its listed
// size, stall time-out, grace wait, resume, progress) and checked by its SHA-256, then applied to
// the installed copy on a thread of its own into the bundle's scratch file, capped at the
// bundle's declared size, and the result is checked like a whole download. Anything that goes
// wrong leaves nothing behind and hands the entry to the whole download, once.
#include <chrono>
#include <filesystem>
#include <future>

#include "engine/DeltaPatch.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/net/UrlPath.h"
#include "engine/net/WebRequest.h"
#include "resources/ContentLayout.h"
#include "update/BrixVersionManager.h"
#include "update/ContentSignature.h"
#include "update/UpdateFiles.h"

namespace brix {
namespace fs = std::filesystem;
using engine::Log;

engine::Task BrixVersionManager::DownloadPatch(const VersionBundleInfo& entry, const VersionPatchInfo& patch,
                                               std::function<void(uint64_t)>& progress,
                                               std::function<void()>& sent, bool& ok) {
  ok = false;
  const std::string name = entry.bundle_name.value_or("");
  const std::string target = content::VersionFilePath::Parse(name)->In(engine::device().dataPath);
  const std::string partial = target + std::string(content::kDownloadSuffix);
  const std::string scratch = target + std::string(content::kPatchDownloadSuffix);
  const std::string record = content::DownloadRecordOf(scratch);
  const std::string url =
      engine::Format("{0}/{1}/{2}/Versions/{3}/{4}", REMOTE_URL, GAME_IDENTIFER, PlatformFolder(),
                     engine::PercentEncodePath(updateInfo->remoteVersionInfo.version.value_or("")),
                     engine::PercentEncodePath(patch.path));
  Log::InfoF("downloading a patch: {0} ({1} bytes instead of {2})", url, patch.size, entry.size);
  std::string why;
  uint64_t received = 0;
  bool arrived = false;  // the whole patch is in its scratch file already, from an earlier run
  try {
    const bool resumable = engine::FileExists(scratch) && engine::FileExists(record) &&
                           engine::ReadFileText(record, 4096) == PatchRecord(patch);
    if (!resumable) {
      engine::RemoveFile(scratch);
      engine::WriteFileAtomic(record, PatchRecord(patch));
    } else if (std::error_code ec; fs::file_size(scratch, ec) == static_cast<uint64_t>(patch.size) && !ec) {
      Log::InfoF("继续上次的下载: {0}", patch.path);
      arrived = true;
      if (const std::string sha256 = Sha256OfFile(scratch); sha256 != patch.sha256)
        why = engine::Format("patch SHA-256 {0}, expected {1}", sha256, patch.sha256);
    }
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (why.empty() && !arrived) {
    auto request = engine::WebRequest::Get(url);
    request->SetDownloadPath(scratch);
    request->SetResumeDownload(true);
    request->SetMaxBytes(static_cast<uint64_t>(patch.size));
    request->SetBodyDigests(true);
    request->Send();
    if (sent) std::exchange(sent, nullptr)();
    bool stalled = false;
    co_await AwaitTransfer(*request, progress, true, stalled);
    received = request->downloadedBytes() - request->resumedBytes();
    if (request->resumedBytes() > 0)
      Log::InfoF("继续上次的下载: {0}, 已有 {1} 字节", patch.path, request->resumedBytes());
    if (!request->isDone() || request->result() != engine::WebRequestResult::Success) {
      why = stalled ? "stalled" : engine::WebRequestResultName(request->result());
      if (!request->error().empty()) why += ": " + request->error();
    } else if (request->downloadedBytes() != static_cast<uint64_t>(patch.size)) {
      why = engine::Format("patch size {0}, expected {1}", request->downloadedBytes(), patch.size);
    } else if (request->bodySha256() != patch.sha256) {
      why = engine::Format("patch SHA-256 {0}, expected {1}", request->bodySha256(), patch.sha256);
    }
    request->Abort();
    request->Release();
  }
  if (why.empty()) {
    // Applying reads the whole installed copy and writes the whole bundle: off the main thread,
    // so the update screen keeps drawing. Each frame waits a few milliseconds for it, so a run
    // that does not wait for the wall clock between frames does not use its frames up meanwhile.
    // Destroying this task waits for it (the future).
    auto applying = std::async(std::launch::async, [target, scratch, partial, cap = entry.size] {
      return engine::ApplyDeltaPatch(target, scratch, partial, static_cast<uint64_t>(cap));
    });
    co_await engine::WaitUntil{
        [&] { return applying.wait_for(std::chrono::milliseconds(4)) == std::future_status::ready; }};
    try {
      // The plan chose the patch by the installed copy's MD5; the result is checked as a whole
      // download is, which also catches a base that changed since.
      const engine::AppliedDeltaPatch applied = applying.get();
      why = WrongDownload(entry, applied.size, applied.md5, applied.sha256);
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  // The patch has served either way; a failed result must not stand where a download resumes.
  try {
    engine::RemoveFile(scratch);
    engine::RemoveFile(record);
    if (!why.empty()) engine::RemoveFile(partial);
  } catch (const std::exception& e) {
    if (why.empty()) why = e.what();
    try {
      engine::RemoveFile(partial);
    } catch (const std::exception&) {
      // left for the next start's clean-up, which removes a download without its record
    }
  }
  if (!why.empty()) {
    Log::WarningF("patch for {0} failed, downloading the whole bundle: {1}", name, why);
    patchPlan.Failed(entry, received);
    progress = [counted = std::move(progress), received](uint64_t bytes) {
      if (counted) counted(received + bytes);
    };
    co_return;
  }
  Log::InfoF("patch for {0} applied", name);
  ok = true;
}

}  // namespace brix
