#include "engine/net/Transfer.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/net/WebWorker.h"

namespace engine {

// One digest of a body computed on a thread of its own, so that hashing a large download runs
// beside receiving it instead of after each chunk.
class DigestThread {
 public:
  explicit DigestThread(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(ctx_, md_, nullptr);
    thread_ = std::thread([this] { Run(); });
  }
  ~DigestThread() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    EVP_MD_CTX_free(ctx_);
  }
  void Add(std::shared_ptr<const std::string> chunk) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return queue_.size() < kMaxQueued; });  // bounds the memory held
    queue_.push_back(std::move(chunk));
    cv_.notify_all();
  }
  // Waits until every chunk is hashed; the digest as lower-case hex, then it starts over.
  std::string Finish() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out, &n);
    EVP_DigestInit_ex(ctx_, md_, nullptr);
    return HexLower(out, n);
  }

 private:
  static constexpr size_t kMaxQueued = 16;
  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::shared_ptr<const std::string> chunk = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      cv_.notify_all();
      lock.unlock();
      EVP_DigestUpdate(ctx_, chunk->data(), chunk->size());
      lock.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }
  const EVP_MD* md_;
  EVP_MD_CTX* ctx_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

// The MD5 and SHA-256 of a body, fed as it arrives, in blocks of 1 MiB: few hand-overs between
// the threads.
struct BodyDigests {
  DigestThread md5{EVP_md5()}, sha{EVP_sha256()};
  std::string block;
  void Reset() {
    block.clear();
    md5.Finish();
    sha.Finish();
  }
  void Add(const char* p, size_t n) {
    block.append(p, n);
    if (block.size() >= kBlock) Flush();
  }
  void Flush() {
    if (block.empty()) return;
    auto chunk = std::make_shared<const std::string>(std::move(block));
    block = std::string();
    block.reserve(kBlock + (256u << 10));
    md5.Add(chunk);
    sha.Add(chunk);
  }
  static constexpr size_t kBlock = 1u << 20;
};

Transfer::Transfer(std::shared_ptr<WebRequestState> s, WebWorker* w) : state(std::move(s)), worker(w) {}

Transfer::~Transfer() {
  if (file) std::fclose(file);
}

bool Transfer::Begin() {
  if (!state->downloadPath.empty() && !OpenFile()) {
    state->Complete(WebRequestResult::DataProcessingError, 0,
                    fileError.empty()
                        ? Format("Cannot create '{0}': {1}", state->downloadPath, std::strerror(errno))
                        : fileError,
                    {}, {});
    worker->Finished();
    return false;
  }
  if (state->digests && !digests) digests = std::make_unique<BodyDigests>();
  return true;
}

// Closes the download file; false (with fileError set) when the last writes did not land.
bool Transfer::CloseFile() {
  if (!file) return true;
  bool ok = std::fflush(file) == 0;
  if (!ok) fileError = "Cannot write '" + state->downloadPath + "': " + std::strerror(errno);
  ok = (std::fclose(file) == 0) && ok;
  if (!ok && fileError.empty())
    fileError = "Cannot write '" + state->downloadPath + "': " + std::strerror(errno);
  file = nullptr;
  return ok;
}

void Transfer::DiscardFile() {
  CloseFile();
  if (!state->downloadPath.empty()) std::remove(state->downloadPath.c_str());
}

// After a transfer that broke off: a resumable download keeps what it has, also when it was
// aborted in the middle of its body (every byte taken so far is in the file).
void Transfer::EndFile(WebRequestResult r) {
  if (state->resume && (r == WebRequestResult::ConnectionError || aborted))
    CloseFile();
  else
    DiscardFile();
}

// Opens the download file: appended to when resuming (its bytes fed to the digests), else new.
bool Transfer::OpenFile() {
  try {
    FileFaults::Check(FileOp::Write, state->downloadPath);
  } catch (const IoError& e) {
    fileError = e.what();
    return false;
  }
  if (state->digests) digests = std::make_unique<BodyDigests>();
  if (state->resume) {
    file = std::fopen(state->downloadPath.c_str(), "a+b");
    if (!file) return false;
    std::fseek(file, 0, SEEK_SET);
    std::vector<char> chunk(1 << 16);
    size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
      if (digests) digests->Add(chunk.data(), n);
      kept += n;
    }
    if (kept > state->maxBytes) {
      if (!StartOver()) return false;
    }
    state->resumed.store(kept, std::memory_order_relaxed);
    state->received.store(kept, std::memory_order_relaxed);
    return true;
  }
  file = std::fopen(state->downloadPath.c_str(), "wb");
  return file != nullptr;
}

bool Transfer::StartOver() {
  kept = 0;
  state->resumed.store(0, std::memory_order_relaxed);
  state->received.store(0, std::memory_order_relaxed);
  if (digests) digests->Reset();
  return ::ftruncate(fileno(file), 0) == 0;
}

// The first body bytes of the final response decide where they go.
bool Transfer::CheckResponse() {
  lengthChecked = true;
  long code = 0;
  int64_t length = -1;
  ResponseInfo(code, length);
  toBuffer = file && code >= 400;
  if (file && kept > 0 && code != 206 && !toBuffer && !StartOver()) {
    fileError = "Cannot start '" + state->downloadPath + "' over: " + std::strerror(errno);
    return false;
  }
  if (length > 0) {
    const uint64_t whole = static_cast<uint64_t>(length) + (toBuffer ? 0 : kept);
    state->expected.store(whole, std::memory_order_relaxed);
    if (!toBuffer && whole > state->maxBytes) return OverCap();
  }
  return true;
}

bool Transfer::OverCap() {
  fileError = Format("The body passes the limit of {0} bytes", state->maxBytes);
  return false;
}

bool Transfer::Accept(const char* p, size_t len) {
  if (state->done.load(std::memory_order_acquire)) {  // aborted: stop early
    aborted = true;
    return false;
  }
  if (!lengthChecked && !CheckResponse()) return false;
  const uint64_t total = state->received.load(std::memory_order_relaxed) + len;
  if (total > state->maxBytes && !toBuffer) return OverCap();
  if (file && !toBuffer) {
    if (std::fwrite(p, 1, len, file) != len) {
      fileError = "Cannot write '" + state->downloadPath + "': " + std::strerror(errno);
      return false;
    }
    if (digests) digests->Add(p, len);
  } else {
    buffer.append(p, len);
    if (digests && !toBuffer) digests->Add(p, len);
  }
  state->received.fetch_add(len, std::memory_order_relaxed);
  worker->Progressed();
  return true;
}

void Transfer::Conclude(long code, WebRequestResult transport, std::string message) {
  WebRequestResult result = WebRequestResult::Success;
  std::string error;
  bool fileOk = CloseFile();
  if (!fileError.empty() || !fileOk) {
    result = WebRequestResult::DataProcessingError;
    error = fileError;
  } else if (transport != WebRequestResult::Success) {
    result = transport;
    error = std::move(message);
  } else if (code >= 400) {
    result = WebRequestResult::ProtocolError;
    error = statusLine.empty() ? Format("HTTP status {0}", code) : statusLine;
  }
  if (result != WebRequestResult::Success) {
    EndFile(result);
  } else if (digests) {
    digests->Flush();
    std::string md5 = digests->md5.Finish(), sha256 = digests->sha.Finish();
    std::lock_guard lock(state->m);
    state->md5 = std::move(md5);
    state->sha256 = std::move(sha256);
  }
  state->Complete(result, code, std::move(error), std::move(buffer), std::move(responseHeaders));
  worker->Finished();
}

void Transfer::Fail(WebRequestResult r, std::string error) {
  DiscardFile();
  state->Complete(r, 0, std::move(error), {}, {});
  worker->Finished();
}

void Transfer::Aborted(const char* why) {
  EndFile(WebRequestResult::ConnectionError);
  state->Complete(WebRequestResult::ConnectionError, 0, why, {}, {});
  worker->Finished();
}

}  // namespace engine
