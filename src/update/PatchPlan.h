#pragma once
// Which bundles of an update come as patches: an entry whose patch list names the installed
// copy's MD5 as a base downloads that patch; every other entry, and one whose patch failed in
// this run, downloads the whole bundle. Also keeps the byte counts the progress bar and the disk
// check need: what is actually downloaded, grown by each fall-back.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "update/BrixVersionInfo.h"

namespace brix {

class PatchPlan {
 public:
  using InstalledMd5 = std::function<std::optional<std::string>(const VersionBundleInfo&)>;
  // Chooses the patches of `list`; `installedMd5` is asked only for entries that list patches.
  void Plan(const std::vector<VersionBundleInfo>& list, const InstalledMd5& installedMd5);
  // The patch chosen for `entry`, or null.
  const VersionPatchInfo* For(const VersionBundleInfo& entry) const;
  // Bytes `entry` costs as planned: its patch's size, or its own.
  int64_t Planned(const VersionBundleInfo& entry) const;
  // What the planned list downloads, fall-backs included.
  int64_t Total() const { return total_; }
  // Patch bytes the disk holds besides the bundles.
  uint64_t PatchBytes() const;
  // The patch of `entry` failed after `received` bytes: the whole bundle follows, and no patch
  // of this entry is tried again in this run.
  void Failed(const VersionBundleInfo& entry, uint64_t received);
  // Bytes `entry` cost once it is in place.
  int64_t Spent(const VersionBundleInfo& entry) const;

 private:
  std::map<std::string, VersionPatchInfo> chosen_;
  std::map<std::string, int64_t> fellBack_;  // this plan's fall-backs: bytes spent on them
  std::map<std::string, bool> failed_;       // kept across plans of one run
  int64_t total_ = 0;
};

// Whether a patch can be used at all: a sane size, digests and a path below the version folder.
bool UsablePatch(const VersionBundleInfo& entry, const VersionPatchInfo& patch);
// What a partial patch download records beside it, so only the same patch resumes it.
std::string PatchRecord(const VersionPatchInfo& patch);
// True when `download` is a partial patch download of an entry of `list` that may resume.
bool ResumablePatchDownload(const std::string& download, const std::vector<VersionBundleInfo>& list,
                            const std::string& dataPath);
// True when `partial` is a whole download of `entry` already under way, which goes on as such.
bool WholeDownloadUnderWay(const std::string& partial, const VersionBundleInfo& entry);

}  // namespace brix
