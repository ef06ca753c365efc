#pragma once
// Limits and keys of the content update. Defaults suit a real game; tests make them small.
#include <cstdint>
#include <string>

namespace brix {

struct UpdateSettings {
  // The server's version file is read up to this size; a longer one fails like a network error.
  static inline uint64_t maxVersionFileBytes = 1u << 20;
  // A transfer that brings fewer than stallBytesPerSecond × stallSeconds bytes within
  // stallSeconds (game time) is given up like a dropped connection.
  static inline double stallBytesPerSecond = 1;
  static inline double stallSeconds = 30;
  // Bundles an update downloads at once (at least one). Each still checks, logs and installs as
  // alone, in the list's order; several at once hide the round trips of a slow link.
  static inline int parallelDownloads = 4;
  // A transfer whose average over a window of minSpeedSeconds (game time) falls below
  // minBytesPerSecond is given up too: a server that drips a few bytes a second would otherwise
  // keep the start screen up for days.
  static inline double minBytesPerSecond = 1024;
  static inline double minSpeedSeconds = 60;
  // The largest size a version file may declare for one file; a larger one refuses the file.
  static inline int64_t maxBundleBytes = int64_t{1} << 32;
  // Free space the data folder keeps beyond the bytes an update downloads.
  static inline uint64_t diskSpaceMargin = 16u << 20;
  // The Ed25519 public key (64 hex digits) the server's version file must be signed with; empty:
  // unsigned content is accepted. A build setting (BRIX_CONTENT_PUBLIC_KEY).
  static std::string& publicKey();
  // At most this many characters of a text that does not parse go into the log.
  static constexpr size_t kLoggedPrefix = 200;
  // Package files a first start's copy-out asks for ahead of the one it installs, where they are
  // read through web requests.
  static constexpr size_t kCopyOutAhead = 16;
};

}  // namespace brix
