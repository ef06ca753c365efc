#include "save/SaveSettings.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include "save/SaveContainer.h"
#include "save/SaveFileStore.h"

namespace brix {

namespace {

// A derivation still running when the process ends must stop using OpenSSL before OpenSSL's exit
// handler frees its tables. This list is built after OpenSSL has registered that handler, so it is
// torn down first and waits for the derivations it still holds.
bool runningGone = false;  // set once the list below is torn down at exit

struct RunningDerivations {
  std::mutex lock;
  std::vector<std::thread*> threads;
  ~RunningDerivations() {
    std::lock_guard g(lock);
    for (auto* t : threads)
      if (t->joinable()) t->join();
    runningGone = true;
  }
};

RunningDerivations& Running() {
  static RunningDerivations* running = [] {
    OPENSSL_init_crypto(0, nullptr);
    static RunningDerivations r;
    return &r;
  }();
  return *running;
}

}  // namespace

namespace {
// Enough for the files one run touches; an old entry is derived again if it is needed again.
constexpr size_t kMaxRememberedKeys = 16;
std::atomic<uint64_t> nextSerial{1};
std::atomic<uint64_t> derivations{0};
}  // namespace

SaveSettings::SaveSettings(std::string password, SaveEncryption encryption)
    : password_(std::move(password)), encryption_(encryption), serial_(nextSerial++) {}

uint64_t SaveSettings::Derivations() { return derivations.load(); }

SaveSettings::~SaveSettings() {
  // The worker reads the password: it ends before the password goes.
  if (ahead_) {
    if (!runningGone) {
      auto& running = Running();
      std::lock_guard g(running.lock);
      std::erase(running.threads, &ahead_->worker);
    }
    if (ahead_->worker.joinable()) ahead_->worker.join();
  }
  if (ahead_ && ahead_->key) OPENSSL_cleanse(ahead_->key->data(), ahead_->key->size());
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

  if (ahead_ && ahead_->salt == salt && ahead_->iterations == iterations) {
    std::unique_lock g(ahead_->lock);
    ahead_->finished.wait(g, [&] { return ahead_->done; });
    if (ahead_->key) {
      Derived d{salt, iterations, *ahead_->key};
      OPENSSL_cleanse(ahead_->key->data(), ahead_->key->size());
      ahead_->key.reset();
      g.unlock();
      Remember(d);
      Key key = d.key;
      OPENSSL_cleanse(d.key.data(), d.key.size());
      return key;
    }
    // It failed on the worker: deriving here says why.
  }
  Derived d{salt, iterations, Derive(salt, iterations)};
  Remember(d);
  Key key = d.key;
  OPENSSL_cleanse(d.key.data(), d.key.size());
  return key;
}

void SaveSettings::Remember(const Derived& d) const {
  if (keys_.size() >= kMaxRememberedKeys) {
    OPENSSL_cleanse(keys_.front().key.data(), keys_.front().key.size());
    keys_.erase(keys_.begin());
  }
  keys_.push_back(d);
}

SaveSettings::Key SaveSettings::Derive(const Salt& salt, uint32_t iterations) const {
  ++derivations;
  std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr),
                                                        &EVP_KDF_free);
  std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr,
                                                                &EVP_KDF_CTX_free);
  if (!ctx) throw SaveError("PBKDF2 is not available");
  char digest[] = "SHA256";
  Salt saltCopy = salt;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, const_cast<char*>(password_.data()),
                                        password_.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), saltCopy.size()),
      OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_ITER, &iterations),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_end(),
  };
  Key key{};
  if (EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) != 1)
    throw SaveError("key derivation failed");
  return key;
}

void SaveSettings::DeriveAhead(const std::string& path) {
  if (ahead_) return;
  auto ahead = std::make_unique<Ahead>();
  ahead->iterations = save_container::kIterations;
  // The header is a few bytes at the file's start; no file, or not a save file, means the first
  // write makes a new one.
  std::string head(64, '\0');
  size_t got = 0;
  if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ssize_t n;
    while ((n = ::read(fd, head.data() + got, head.size() - got)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) got += size_t(n);
    ::close(fd);
  }
  head.resize(got);
  if (auto header = save_container::PeekKeyParameters(head)) {
    ahead->salt = header->first;
    ahead->iterations = header->second;
  } else {
    if (RAND_bytes(ahead->salt.data(), int(ahead->salt.size())) != 1) return;  // derived when first needed
    ahead->fresh = true;
  }
  Ahead* a = ahead.get();
  a->worker = std::thread([this, a] {
    std::optional<Key> key;
    try {
      key = Derive(a->salt, a->iterations);
    } catch (const std::exception&) {
      // KeyFor derives again on the caller's thread and reports the failure there.
    }
    std::lock_guard g(a->lock);
    a->key = key;
    if (key) OPENSSL_cleanse(key->data(), key->size());
    a->done = true;
    a->finished.notify_all();
  });
  {
    auto& running = Running();
    std::lock_guard g(running.lock);
    running.threads.push_back(&a->worker);
  }
  ahead_ = std::move(ahead);
}

std::optional<SaveSettings::Salt> SaveSettings::TakeFreshSalt() const {
  if (!ahead_ || !ahead_->fresh) return std::nullopt;
  ahead_->fresh = false;
  return ahead_->salt;
}

}  // namespace brix
