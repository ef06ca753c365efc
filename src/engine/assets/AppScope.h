#pragma once
// Engine-wide caches (loaded bundles, kept assets, built-in resources) belong to the app that
// filled them. An AppScope notices when that app has ended, so a new app (the next test, a
// restarted player) starts with empty caches instead of inheriting stale objects.
#include <memory>

namespace engine {

class AppScope {
 public:
  // True once after the app that was running at the last call has ended. Without a running
  // app it never reports an end (the content tool has none).
  bool Renew();

 private:
  std::weak_ptr<void> alive_;
  bool armed_ = false;
};

}  // namespace engine
