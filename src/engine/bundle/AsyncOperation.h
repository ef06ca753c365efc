#pragma once
// An asynchronous load: the work runs on the loading thread, the result is taken over on the
// main thread the first time isDone() sees it finished. Frame tasks wait for it with
//   co_await engine::WaitUntil{[&r] { return r->isDone(); }};
// (capture by reference: see the note on lambdas in engine/Task.h).
#include <atomic>
#include <memory>
#include <string>

#include "engine/Asset.h"

namespace engine {

class Bundle;

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  // Main thread only.
  bool isDone() {
    if (!finished_ && ready_.load(std::memory_order_acquire)) {
      finished_ = true;
      Finish();
    }
    return finished_;
  }
  // Why it failed, "" when it did not (or has not finished).
  const std::string& error() const { return error_; }

 protected:
  // Called on the loading thread when its work is done.
  void MarkReady() { ready_.store(true, std::memory_order_release); }
  // Takes the result over, on the main thread.
  virtual void Finish() = 0;
  std::string error_;

 private:
  std::atomic<bool> ready_{false};
  bool finished_ = false;
};

class BundleRequest final : public AsyncOperation {
 public:
  // The bundle, null until done or when the load failed.
  Ref<Bundle> bundle() const { return bundle_; }

 private:
  friend class Bundle;
  friend struct BundleAccess;
  void Finish() override;
  std::string path_, key_;
  std::shared_ptr<struct BundleData> data_;
  Ref<Bundle> bundle_;
};

class AssetRequest final : public AsyncOperation {
 public:
  // The asset, null until done or when there was none of the kind asked for.
  Ref<Asset> asset() const { return asset_; }

 private:
  friend class Bundle;
  void Finish() override;
  Ref<Bundle> owner_;
  std::string path_;
  AssetKind kind_ = AssetKind::Any;
  std::shared_ptr<Asset> decoded_;
  Ref<Asset> asset_;
};

}  // namespace engine
