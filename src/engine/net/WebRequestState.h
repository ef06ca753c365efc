#pragma once
// Internal to the web request: what the request object and the worker thread share. The worker
// publishes under the lock; the request object reads under it, or lock-free through the atomics.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/WebRequest.h"

namespace engine {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct WebRequestState {
  // Fixed before the worker sees the state.
  std::string url, method, body, downloadPath;
  HeaderList headers;
  double timeout = 0;
  bool acceptCompressed = true;
  uint64_t maxBytes = UINT64_MAX;  // no cap
  bool resume = false, digests = false;

  std::atomic<bool> done{false};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> expected{0};  // announced body length, 0 while unknown
  std::atomic<uint64_t> resumed{0};

  mutable std::mutex m;
  WebRequestResult result = WebRequestResult::InProgress;
  long code = 0;
  std::string error;
  std::string data;  // written once, before `done` turns true, then never again until Release
  HeaderList responseHeaders;
  std::string md5, sha256;  // written by the worker before `done`

  // Called by the worker. False when the request was aborted meanwhile: then nothing changes.
  bool Complete(WebRequestResult r, long status, std::string err, std::string body, HeaderList respHeaders) {
    std::lock_guard lock(m);
    if (done.load(std::memory_order_relaxed)) return false;
    result = r;
    code = status;
    error = std::move(err);
    data = std::move(body);
    responseHeaders = std::move(respHeaders);
    done.store(true, std::memory_order_release);
    return true;
  }

  // Called by the owner. False when the request had already completed.
  bool MarkAborted() {
    std::lock_guard lock(m);
    if (done.load(std::memory_order_relaxed)) return false;
    result = WebRequestResult::ConnectionError;
    error = "Request aborted";
    done.store(true, std::memory_order_release);
    return true;
  }
};

}  // namespace engine
