#include "update/UpdateFiles.h"

#include "engine/Files.h"
#include "engine/Format.h"

namespace brix {

void InstallScratch(const std::string& scratch, const std::string& target, bool flushFolder) {
  try {
    engine::SyncFile(scratch);
    if (flushFolder)
      engine::RenameDurable(scratch, target);
    else
      engine::RenameFile(scratch, target);
  } catch (const engine::IoError&) {
    try {
      engine::RemoveFile(scratch);
    } catch (const engine::IoError&) {
      // left for the next start's clean-up
    }
    throw;
  }
}

std::string EntryRecord(const VersionBundleInfo& entry) {
  return engine::Format("{0} {1} {2}", entry.md5.value_or("-"), entry.size, entry.sha256.value_or("-"));
}

}  // namespace brix
