// The copy-out: the package's bundles and version file into the writable data folder, when the
// package carries newer content. Android reads package files through web requests, the other
// platforms straight from the disk; every decision is taken once, here, for both.
#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/net/WebRequest.h"
#include "resources/ContentLayout.h"
#include "update/BrixVersionManager.h"
#include "update/UpdateFiles.h"
#include "update/UpdateSettings.h"
#include "update/UpdateText.h"

namespace brix {
namespace fs = std::filesystem;
using engine::Log;

// Both methods are coroutines without a single wait, which is what lets TryUnCompress finish in
// one call. Failures come back through ok and why, as in WebReader, so CopyOut handles both
// readers alike.
struct BrixVersionManager::FileReader : PackageReader {
  engine::Task ReadText(std::string path, std::string& text, bool& ok, std::string& why) override {
    ok = false;
    try {
      if (!engine::FileExists(path)) {
        why = "no such file";
      } else {
        text = engine::ReadFileText(path, UpdateSettings::maxVersionFileBytes);
        ok = true;
      }
    } catch (const std::exception& e) {
      why = e.what();
    }
    co_return;
  }
  engine::Task CopyTo(std::string path, std::string scratch, bool& ok, std::string& why) override {
    ok = false;
    try {
      engine::FileFaults::Check(engine::FileOp::Write, scratch);
      std::error_code ec;
      fs::copy_file(path, scratch, fs::copy_options::overwrite_existing, ec);
      if (ec)
        why = "cannot copy '" + path + "': " + ec.message();
      else
        ok = true;
    } catch (const std::exception& e) {
      why = e.what();
    }
    co_return;
  }
};

struct BrixVersionManager::WebReader : PackageReader {
  engine::Task ReadText(std::string path, std::string& text, bool& ok, std::string& why) override {
    auto request = engine::WebRequest::Get(path);
    request->SetMaxBytes(UpdateSettings::maxVersionFileBytes);
    request->Send();
    co_await request->UntilDone();
    ok = request->result() == engine::WebRequestResult::Success;
    // Set on success as well, because CopyOut logs it on Android whatever the outcome.
    why = engine::WebRequestResultName(request->result());
    if (ok) text = request->text();
  }
  engine::Task CopyTo(std::string path, std::string scratch, bool& ok, std::string& why) override {
    auto request = engine::WebRequest::Get(path);
    request->SetDownloadPath(scratch);
    request->Send();
    co_await request->UntilDone();
    ok = request->result() == engine::WebRequestResult::Success;
    why = engine::WebRequestResultName(request->result());
  }
};

void BrixVersionManager::TryUnCompress(EnProcessType param) {
  Log::InfoF("Action>>> 解压: {0}", EnProcessTypeName(param));
  // Static because the coroutine keeps a reference to the reader, not a copy.
  static FileReader reader;
  StartTask(CopyOut(reader, false));  // nothing waits: done within this call
}

engine::Task BrixVersionManager::AndroidProcess(std::function<void()> doneCallback) {
  // The reader lives in this coroutine's frame and so lasts through the whole wait for CopyOut,
  // which holds a reference to it.
  WebReader reader;
  co_await CopyOut(reader, true);
  if (doneCallback) doneCallback();
  AfterCopyOut();
}

// Copies the package out without comparing versions, so equal or newer installed content is
// replaced too. When the package's version file cannot be read or parsed, nothing is wiped and the
// installed version is simply loaded again.
void BrixVersionManager::UnCompressBundle() {
  static FileReader reader;
  // The manager comes in as a parameter, not a capture: captures live in the lambda object, which
  // is gone after this statement, while parameters are kept in the coroutine's frame. The static
  // reader needs no capture.
  StartTask([](BrixVersionManager* self) -> engine::Task {
    std::string text, why;
    bool ok = false;
    co_await reader.ReadText(IN_VERSION_FILE_PATH, text, ok, why);
    std::optional<BrixVersionInfo> package;
    try {
      if (ok) package = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
    } catch (const std::exception& e) {
      Log::ErrorF("Bundle拷贝出错! {0}", e.what());
    }
    if (package) {
      co_await self->CopyOutBundles(reader, false, *package, text);
    } else {
      if (!ok) Log::Error("Bundle拷贝失败: 包里没有 Version 文件");
      self->currVersionInfo = self->LoadVersionInfo(VERSION_FILE_PATH);
    }
  }(this));
}

bool BrixVersionManager::PackageReplacesInstalled(const std::optional<BrixVersionInfo>& package) {
  // True here even when the package's version is missing, so the caller must test the package
  // before using it. CopyOut has to load currVersionInfo before this call for the answer to mean
  // anything.
  if (!currVersionInfo) return true;
  if (!package) {
    Log::Error("逻辑错误: 加载包里的 Version 文件失败");
    return false;
  }
  try {
    // Equal versions keep the installed content. With 1.4.2 installed (142), a package at 1.4.2 is
    // skipped and one at 1.4.3 (143) is copied. A fourth version part plays no role in this
    // comparison.
    if (currVersionInfo->GetVersionLong() >= package->GetVersionLong()) {
      Log::Info("包里Bundle版本 <= Persistent Bundle版本，无需解压~");
      return false;
    }
  } catch (const std::exception& e) {
    // A version that does not read as numbers cannot be compared: the package's copy wins.
    Log::ErrorF("Version 比较出错: {0}", e.what());
  }
  Log::Info("包里的Bundle版本 > Persistent Bundle 版本，重新解压");
  return true;
}

engine::Task BrixVersionManager::CopyOut(PackageReader& reader, bool android) {
  if (android) UpdateUIState(Text("state_fetching_version"));
  currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
  std::string text, why;
  bool read = false;
  co_await reader.ReadText(IN_VERSION_FILE_PATH, text, read, why);
  if (android) Log::InfoF("包里的 Version 文件获取完成: {0}", why);
  std::optional<BrixVersionInfo> package;
  try {
    if (read) package = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
  } catch (const std::exception& e) {
    Log::ErrorF(android ? "异常了: {0}" : "读取Version文件出错: {0}", e.what());
  }
  const bool hadInstalled = currVersionInfo.has_value();
  if (!PackageReplacesInstalled(package)) co_return;
  // Reached with nothing installed and no readable package version. Leaving here keeps the folder
  // from being wiped for a copy that has no list to work from.
  if (!package) {
    Log::Error("Bundle拷贝失败: 包里没有 Version 文件");
    co_return;
  }
  // Android tells of the copy only when it replaces something.
  if (!android || hadInstalled) UpdateUIState(Text("state_uncompress_res"));
  // The package version and its text are passed by reference; they stay valid because they sit in
  // this frame, which waits until the copy is done.
  co_await CopyOutBundles(reader, android, *package, text);
}

engine::Task BrixVersionManager::CopyOutBundles(PackageReader& reader, bool android,
                                                const BrixVersionInfo& package,
                                                const std::string& packageText) {
  const engine::Device& d = engine::device();
  bool hasError = false;
  try {
    TryDeleteBundleDir();
    TryCreateBundleDir();
  } catch (const std::exception& e) {
    Log::ErrorF("Bundle拷贝出错! {0}", e.what());
    hasError = true;
  }
  Log::Info(android ? "开始解压Bundle" : "尝试从 Steaming 拷贝Bundle 到 Persistent");
  if (!android) Log::InfoF("Text: {0}", packageText.substr(0, UpdateSettings::kLoggedPrefix));
  const auto list = package.bundles ? *package.bundles : std::vector<VersionBundleInfo>{};
  const size_t n = list.size();
  // Each copy lands under its bundle's name unflushed; once all stand, their bytes are flushed
  // together and each folder once, and only then is the version file written. A stop before that
  // leaves no version file (the wipe removed it first), so the next start copies again.
  struct Copy {
    std::string source, destination, scratch;
    bool named = false, ok = false;
    std::string why = "refused bundle name";
    engine::TaskRef task;
  };
  std::vector<Copy> copies(n);
  std::vector<std::string> installed;
  std::set<std::string> folders;
  // Package files read through web requests are asked for a few ahead, so the copy-out does not
  // wait a round trip to the request worker for every bundle.
  const size_t ahead = android ? UpdateSettings::kCopyOutAhead : 1;
  size_t started = 0;
  auto startUpTo = [&](size_t limit) {
    for (; started < std::min(limit, n); ++started) {
      Copy& c = copies[started];
      const auto name = content::VersionFilePath::Parse(list[started].bundle_name.value_or(""));
      c.source = engine::Format("{0}/{1}", d.StreamingPath(), list[started].bundle_name.value_or(""));
      if (!name) continue;
      c.named = true;
      c.destination = name->In(d.dataPath);
      c.scratch = c.destination + std::string(content::kCopySuffix);
      std::error_code ec;
      fs::create_directories(fs::path(c.destination).parent_path(), ec);
      c.task = StartTask(reader.CopyTo(c.source, c.scratch, c.ok, c.why));
    }
  };
  for (size_t i = 0; i < n && !hasError; ++i) {
    startUpTo(i + ahead);
    // The count first, as Android has it, on every platform: one shipped text ("{1}/{0}") then
    // reads right on both.
    UpdateUIState(engine::Format(Text("state_uncompress_progress"), n, i + 1));
    Copy& c = copies[i];
    bool ok = false;
    if (c.named) {
      co_await c.task;
      ok = c.ok && !c.task.Failed();
      try {
        if (ok) {
          engine::RenameFile(c.scratch, c.destination);
          installed.push_back(c.destination);
          folders.insert(fs::path(c.destination).parent_path().string());
          Log::InfoF("拷贝Bundle， {0} -> {1}", c.source, c.destination);
        }
      } catch (const std::exception& e) {
        ok = false;
        c.why = e.what();
      }
    }
    if (!ok) {
      if (android)
        Log::ErrorF("本地Bundle下载失败: {0}, {1}", c.why, c.source);
      else
        Log::ErrorF("Bundle拷贝出错! {0}", c.why + ": " + c.source);
      hasError = true;
    }
  }
  // Copies still under way after a failure write into `copies`: they end before it goes.
  for (size_t i = 0; i < started; ++i)
    if (copies[i].named && !copies[i].task.IsDone()) co_await copies[i].task;
  if (!hasError) {
    try {
      engine::SyncFiles(installed);
      for (const auto& folder : folders) engine::SyncFolder(folder);
      engine::WriteFileAtomic(VERSION_FILE_PATH, packageText);
    } catch (const std::exception& e) {
      Log::ErrorF("Bundle拷贝出错! {0}", e.what());
    }
  }
  // Also after a failure: the folder was wiped, so what was installed before is gone and the
  // next step must not count on it.
  currVersionInfo = LoadVersionInfo(VERSION_FILE_PATH);
}

engine::Task BrixVersionManager::CopyBackFromPackage(std::vector<VersionBundleInfo>& damaged) {
  static FileReader files;
  WebReader web;
  PackageReader& reader = BrixUtils::IsAndroid() ? static_cast<PackageReader&>(web) : files;
  std::string text, why;
  bool read = false;
  co_await reader.ReadText(IN_VERSION_FILE_PATH, text, read, why);
  std::optional<BrixVersionInfo> package;
  try {
    if (read) package = JsonTraits<std::optional<BrixVersionInfo>>::Read(text);
  } catch (const std::exception& e) {
    Log::ErrorF("读取Version文件出错: {0}", e.what());
  }
  // Only the package's copy of the very version installed may stand in for it.
  if (!package || !package->bundles || !currVersionInfo || package->version != currVersionInfo->version)
    co_return;
  const engine::Device& d = engine::device();
  std::vector<VersionBundleInfo> left;
  for (const auto& entry : damaged) {
    bool held = false;
    for (const auto& p : *package->bundles)
      held = held || (p.bundle_name == entry.bundle_name && p.md5 == entry.md5);
    const auto name = content::VersionFilePath::Parse(entry.bundle_name.value_or(""));
    if (!held || !name) {
      left.push_back(entry);
      continue;
    }
    const std::string destination = name->In(d.dataPath);
    const std::string scratch = destination + std::string(content::kCopySuffix);
    const std::string source = engine::Format("{0}/{1}", d.StreamingPath(), name->str());
    bool ok = false;
    std::error_code ec;
    fs::create_directories(fs::path(destination).parent_path(), ec);
    co_await reader.CopyTo(source, scratch, ok, why);
    try {
      if (ok && BrixUtils::GetMD5HashFromFile(scratch) != entry.md5) {
        ok = false;
        why = "the package's copy does not match either";
        engine::RemoveFile(scratch);
      }
      if (ok) InstallScratch(scratch, destination);
    } catch (const std::exception& e) {
      ok = false;
      why = e.what();
    }
    if (ok) {
      Log::InfoF("已从包里修复: {0}", name->str());
    } else {
      Log::ErrorF("从包里修复失败: {0}: {1}", name->str(), why);
      left.push_back(entry);
    }
  }
  damaged = std::move(left);
}

}  // namespace brix
