#pragma once
// The settings every call of the save-file store is made with: an encryption kind and a password.
// The password is held in memory only. Keys stretched from it are remembered per file salt, so
// a password costs one key derivation per file rather than one per call.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brix {

enum class SaveEncryption { Aes = 1 };

class SaveSettings {
 public:
  using Key = std::array<uint8_t, 32>;
  using Salt = std::array<uint8_t, 16>;

  explicit SaveSettings(std::string password, SaveEncryption encryption = SaveEncryption::Aes);
  ~SaveSettings();
  SaveSettings(const SaveSettings&) = delete;
  SaveSettings& operator=(const SaveSettings&) = delete;

  SaveEncryption encryption() const { return encryption_; }
  // Different for every settings record of the run, so what was learnt of a file under one
  // record is never taken for another's.
  uint64_t serial() const { return serial_; }
  // Key derivations done so far in the run, on any thread.
  static uint64_t Derivations();

  // What a call that passes no settings uses: AES under the empty password. Such files are
  // checked against damage like any other, but anyone with the app can read them.
  static const SaveSettings& Defaults();

  // The AES-256 key for a file's salt: PBKDF2-HMAC-SHA256 of the password, derived on first use.
  // A key being derived ahead (see DeriveAhead) is waited for.
  Key KeyFor(const Salt& salt, uint32_t iterations) const;

  // Starts deriving the key of the file at `path` on a thread of its own, so that the first call
  // on that file finds it ready: the key of the file's salt when it is a save file, otherwise of
  // a fresh salt that the file's first write then takes (TakeFreshSalt). At most once.
  void DeriveAhead(const std::string& path);
  // The fresh salt whose key DeriveAhead prepared, once; nullopt afterwards or without one.
  std::optional<Salt> TakeFreshSalt() const;

 private:
  struct Derived {
    Salt salt;
    uint32_t iterations;
    Key key;
  };
  Key Derive(const Salt& salt, uint32_t iterations) const;
  void Remember(const Derived& d) const;

  std::string password_;
  SaveEncryption encryption_;
  uint64_t serial_;
  mutable std::vector<Derived> keys_;  // most recent last

  // The derivation ahead: its salt, and once done its key or why it failed.
  struct Ahead {
    Salt salt{};
    uint32_t iterations = 0;
    bool fresh = false;  // a salt for a new file, not yet taken
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::optional<Key> key;
    std::thread worker;
  };
  mutable std::unique_ptr<Ahead> ahead_;
};

}  // namespace brix
