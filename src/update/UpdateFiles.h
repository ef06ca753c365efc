#pragma once
// File steps of the update that must survive a crash or a power cut.
#include <string>

#include "update/BrixVersionInfo.h"

namespace brix {

// Puts a finished scratch file (a copy or a download beside its target) into place: flushes its
// bytes, renames it over the target and flushes the folder, so the target is either the old file
// or the whole new one after any stop. The scratch file is removed when this fails. Throws.
void InstallScratch(const std::string& scratch, const std::string& target);
// The rename alone, for a batch of installs: the caller has flushed the scratch file, and flushes
// the folders once for the batch, before anything counts on the new names.
void PlaceScratch(const std::string& scratch, const std::string& target);

// What a partial download records beside it (its ".download.entry"), so that only a download of
// the same entry resumes it.
std::string EntryRecord(const VersionBundleInfo& entry);

// What is wrong with a download of `entry` that gave these bytes (size, MD5, SHA-256 when the
// entry lists one), or "" when it is the entry's file.
std::string WrongDownload(const VersionBundleInfo& entry, uint64_t size, const std::string& md5,
                          const std::string& sha256);

}  // namespace brix
