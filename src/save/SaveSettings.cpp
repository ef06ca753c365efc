#include "save/SaveSettings.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <memory>

#include "save/SaveFileStore.h"

namespace brix {

namespace {
// Enough for the files one run touches; an old entry is derived again if it is needed again.
constexpr size_t kMaxRememberedKeys = 16;
}  // namespace

SaveSettings::SaveSettings(std::string password, SaveEncryption encryption)
    : password_(std::move(password)), encryption_(encryption) {}

SaveSettings::~SaveSettings() {
  OPENSSL_cleanse(password_.data(), password_.size());
  for (auto& d : keys_) OPENSSL_cleanse(d.key.data(), d.key.size());
}

const SaveSettings& SaveSettings::Defaults() {
  static const SaveSettings defaults{std::string()};
  return defaults;
}

SaveSettings::Key SaveSettings::KeyFor(const Salt& salt, uint32_t iterations) const {
  auto it = std::find_if(keys_.begin(), keys_.end(),
                         [&](const Derived& d) { return d.salt == salt && d.iterations == iterations; });
  if (it != keys_.end()) return it->key;

  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr),
                                                        &EVP_KDF_free);
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr,
                                                                &EVP_KDF_CTX_free);
  if (!ctx) throw SaveError("PBKDF2 is not available");
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char*>(password_.data()),
                                        password_.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  Derived d{salt, iterations, {}};
  if (EVP_KDF_derive(ctx.get(), d.key.data(), d.key.size(), params) != 1)
    throw SaveError("key derivation failed");
  if (keys_.size() >= kMaxRememberedKeys) {
    OPENSSL_cleanse(keys_.front().key.data(), keys_.front().key.size());
    keys_.erase(keys_.begin());
  }
  keys_.push_back(d);
  Key key = d.key;
  OPENSSL_cleanse(d.key.data(), d.key.size());
  return key;
}

}  // namespace brix
