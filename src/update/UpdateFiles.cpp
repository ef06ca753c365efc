/*
 * Moves finished scratch files over their targets and describes a bundle entry's download in text.
 * Both ways of placing a file run through one wrapper, which removes the scratch file when a step
 * throws an I/O error and then passes that error on.
 */
#include "update/UpdateFiles.h"

#include "engine/Files.h"
#include "engine/Format.h"

namespace brix {

namespace {
template <class Steps>
void WithScratch(const std::string& scratch, Steps steps) {
  try {
    steps();
  } catch (const engine::IoError&) {
    // A failing removal is swallowed in its own try, so the caller still gets the first error, the
    // one that stopped the install.
    try {
      engine::RemoveFile(scratch);
    } catch (const engine::IoError&) {
      // left for the next start's clean-up
    }
    throw;
  }
}
}  // namespace

void InstallScratch(const std::string& scratch, const std::string& target) {
  WithScratch(scratch, [&] {
    // The bytes are flushed before the rename; otherwise a power cut could leave the new name on
    // unwritten data.
    engine::SyncFile(scratch);
    engine::RenameDurable(scratch, target);
  });
}

void PlaceScratch(const std::string& scratch, const std::string& target) {
  WithScratch(scratch, [&] { engine::RenameFile(scratch, target); });
}

std::string EntryRecord(const VersionBundleInfo& entry) {
  return engine::Format("{0} {1} {2}", entry.md5.value_or("-"), entry.size, entry.sha256.value_or("-"));
}

std::string WrongDownload(const VersionBundleInfo& entry, uint64_t size, const std::string& md5,
                          const std::string& sha256) {
  const uint64_t declared = static_cast<uint64_t>(entry.size);
  // Size is compared first, so a truncated download is reported by its length, not by a digest
  // mismatch.
  if (size != declared) return engine::Format("size {0}, expected {1}", size, declared);
  if (md5 != entry.md5.value_or(""))
    return engine::Format("MD5 {0}, expected {1}", md5, entry.md5.value_or(""));
  if (entry.sha256 && sha256 != *entry.sha256)
    return engine::Format("SHA-256 {0}, expected {1}", sha256, *entry.sha256);
  return {};
}

}  // namespace brix
