#pragma once
// The settings every call of the save-file store is made with: an encryption kind and a password.
// The password is held in memory only. Keys stretched from it are remembered per file salt, so
// a password costs one key derivation per file rather than one per call.
#include <array>
#include <cstdint>
#include <string>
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

  // What a call that passes no settings uses: AES under the empty password. Such files are
  // checked against damage like any other, but anyone with the app can read them.
  static const SaveSettings& Defaults();

  // The AES-256 key for a file's salt: PBKDF2-HMAC-SHA256 of the password, derived on first use.
  Key KeyFor(const Salt& salt, uint32_t iterations) const;

 private:
  struct Derived {
    Salt salt;
    uint32_t iterations;
    Key key;
  };
  std::string password_;
  SaveEncryption encryption_;
  mutable std::vector<Derived> keys_;  // most recent last
};

}  // namespace brix
