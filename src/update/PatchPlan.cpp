/*
 * Picks, for each entry of an update, the patch that fits the installed copy and keeps the byte
 * counts in step when a patch is given up. Plan comes first: it rebuilds the choices and the
 * total. For, Planned and Spent then answer from that state, and Failed moves an entry over to its
 * whole bundle. Entries are matched by bundle name, a nameless one counting as the empty name. Two
 * free functions decide from the record beside a partial download whether it may go on.
 */
#include "update/PatchPlan.h"

#include <set>

#include "engine/Files.h"
#include "engine/Format.h"
#include "resources/ContentLayout.h"
#include "update/UpdateFiles.h"

namespace brix {
namespace {
// Lowercase digits only: a digest written in capitals is refused, as is one of another length.
bool IsHex(const std::string& s, size_t digits) {
  return s.size() == digits && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}
}  // namespace

// The size must be strictly below the bundle's own, so a patch that would cost as much as the
// bundle is refused too.
bool UsablePatch(const VersionBundleInfo& entry, const VersionPatchInfo& p) {
  return IsHex(p.base_md5, 32) && (!p.base_sha256 || IsHex(*p.base_sha256, 64)) && IsHex(p.sha256, 64) &&
         p.size > 0 && p.size < entry.size && engine::IsSafeRelativePath(p.path);
}

std::string PatchRecord(const VersionPatchInfo& p) {
  return engine::Format("patch {0} {1}", p.sha256, p.size);
}

void PatchPlan::Plan(const std::vector<VersionBundleInfo>& list, const InstalledMd5& installedMd5) {
  // failed_ is not cleared with the rest, so a patch that failed earlier in the run stays out of
  // later plans.
  chosen_.clear();
  fellBack_.clear();
  total_ = 0;
  // All names are gathered before the choice, because a clashing "<name>.patch" entry may stand
  // later in the list.
  std::set<std::string> names;
  for (const auto& b : list) names.insert(b.bundle_name.value_or(""));
  for (const auto& b : list) {
    const std::string name = b.bundle_name.value_or("");
    // A bundle "<name>.patch" would share this one's patch download as its own scratch file.
    const bool clash = names.count(name + ".patch") > 0;
    if (b.patches && !b.patches->empty() && !failed_.count(name) && !clash)
      if (const auto md5 = installedMd5(b))
        for (const auto& p : *b.patches)
          if (p.base_md5 == *md5 && UsablePatch(b, p)) {
            chosen_.emplace(name, p);
            break;
          }
    // Planned looks into chosen_, so this sum has to follow the choice above.
    total_ += Planned(b);
  }
}

const VersionPatchInfo* PatchPlan::For(const VersionBundleInfo& entry) const {
  auto it = chosen_.find(entry.bundle_name.value_or(""));
  return it == chosen_.end() || failed_.count(it->first) ? nullptr : &it->second;
}

int64_t PatchPlan::Planned(const VersionBundleInfo& entry) const {
  auto it = chosen_.find(entry.bundle_name.value_or(""));
  return it == chosen_.end() ? entry.size : it->second.size;
}

uint64_t PatchPlan::PatchBytes() const {
  uint64_t sum = 0;
  for (const auto& [name, p] : chosen_) sum += static_cast<uint64_t>(p.size);
  return sum;
}

void PatchPlan::Failed(const VersionBundleInfo& entry, uint64_t received) {
  const std::string name = entry.bundle_name.value_or("");
  failed_[name] = true;
  // A bundle of 1000 bytes whose 100-byte patch failed after 40 has spent 1040; the total grows by
  // 940, because the planned 100 were already in it.
  const int64_t spent = static_cast<int64_t>(received) + entry.size;
  total_ += spent - Planned(entry);
  fellBack_[name] = spent;
}

int64_t PatchPlan::Spent(const VersionBundleInfo& entry) const {
  auto it = fellBack_.find(entry.bundle_name.value_or(""));
  return it == fellBack_.end() ? Planned(entry) : it->second;
}

bool ResumablePatchDownload(const std::string& download, const std::vector<VersionBundleInfo>& list,
                            const std::string& dataPath) {
  for (const auto& b : list) {
    const auto path = content::VersionFilePath::Parse(b.bundle_name.value_or(""));
    if (!path || !b.patches || download != path->In(dataPath) + std::string(content::kPatchDownloadSuffix))
      continue;
    // A throw while reading counts as no match for this entry, and the search goes on with the
    // next one.
    try {
      const std::string record = engine::ReadFileText(content::DownloadRecordOf(download), 4096);
      for (const auto& p : *b.patches)
        if (record == PatchRecord(p)) return true;
    } catch (const std::exception&) {
    }
  }
  return false;
}

bool WholeDownloadUnderWay(const std::string& partial, const VersionBundleInfo& entry) {
  try {
    const std::string record = content::DownloadRecordOf(partial);
    return engine::FileExists(partial) && engine::FileExists(record) &&
           engine::ReadFileText(record, 4096) == EntryRecord(entry);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace brix
