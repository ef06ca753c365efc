#include "engine/net/Transfer.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/net/WebWorker.h"

namespace engine {

// A thread that takes a body's blocks in order and does one thing with each (hashes them, or
// writes them to the download file), so that the work runs beside the arrival of the next ones
// instead of holding up the transfers.
class BlockThread {
 public:
  explicit BlockThread(std::function<void(const std::string&)> use)
      : use_(std::move(use)), thread_([this] { Run(); }) {}
  ~BlockThread() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Add(std::shared_ptr<const std::string> block) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return queue_.size() < kMaxQueued; });  // bounds the memory held
    queue_.push_back(std::move(block));
    cv_.notify_all();
  }
  // Waits until every block given is used.
  void Wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
  }

 private:
  static constexpr size_t kMaxQueued = 16;
  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::shared_ptr<const std::string> block = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      cv_.notify_all();
      lock.unlock();
      use_(*block);
      lock.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }
  std::function<void(const std::string&)> use_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

// One digest of a body, computed on a thread of its own.
class DigestThread {
 public:
  explicit DigestThread(const EVP_MD* md) : md_(md) { EVP_DigestInit_ex(ctx_.get(), md_, nullptr); }
  void Add(std::shared_ptr<const std::string> block) { blocks_.Add(std::move(block)); }
  // Waits until every block is hashed; the digest as lower-case hex, then it starts over.
  std::string Finish() {
    blocks_.Wait();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_.get(), out, &n);
    EVP_DigestInit_ex(ctx_.get(), md_, nullptr);
    return HexLower(out, n);
  }

 private:
  const EVP_MD* md_;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  BlockThread blocks_{[this](const std::string& b) { EVP_DigestUpdate(ctx_.get(), b.data(), b.size()); }};
};

// The download file, written on a thread of its own once a body passes one block (a smaller one
// is written at its end, on the caller's thread). The first write that fails is kept; the blocks
// after it are dropped, and the transfer learns of it at its next bytes or at the close.
class FileWriter {
 public:
  FileWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~FileWriter() { Close(); }
  void Add(std::shared_ptr<const std::string> block) {
    if (!blocks_) blocks_ = std::make_unique<BlockThread>([this](const std::string& b) { Write(b); });
    blocks_->Add(std::move(block));
  }
  // The body's last block.
  void AddLast(std::shared_ptr<const std::string> block) {
    if (blocks_)
      blocks_->Add(std::move(block));
    else
      Write(*block);
  }
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // Why the writes failed; asked once Failed() is true.
  std::string Error() {
    Wait();
    return error_;
  }
  // Waits for the writes and closes the file; false (Error() says why) when they did not land.
  bool Close() {
    Wait();
    if (fd_ < 0) return !Failed();
    if (::close(fd_) != 0 && !Failed()) Fail();
    fd_ = -1;
    return !Failed();
  }
  // Waits for the writes and empties the file.
  bool Truncate() {
    Wait();
    return !Failed() && ::ftruncate(fd_, 0) == 0;
  }

 private:
  void Wait() {
    if (blocks_) blocks_->Wait();
  }
  void Fail() {
    error_ = "Cannot write '" + path_ + "': " + std::strerror(errno);
    failed_.store(true, std::memory_order_release);
  }
  void Write(const std::string& b) {
    if (Failed()) return;
    size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::write(fd_, b.data() + done, b.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return Fail();
      }
      done += static_cast<size_t>(n);
    }
  }
  int fd_;
  std::string path_;
  std::string error_;  // written by the thread before failed_ is set
  std::atomic<bool> failed_{false};
  std::unique_ptr<BlockThread> blocks_;
};

// A body on its way in blocks of 1 MiB (few hand-overs between the threads) to its digests, when
// the request asks for them, and to the download file.
struct BodyBlocks {
  std::unique_ptr<DigestThread> md5, sha;
  std::unique_ptr<FileWriter> file;
  std::string block;
  bool blockToFile = false;  // the bytes in `block` go to the file too
  bool handedOver = false;   // a whole block went to the threads: their work may take a while
  void Reset() {
    block.clear();
    if (!md5) return;
    md5->Finish();
    sha->Finish();
  }
  // `toFile`: the bytes are new to the file (not those read back from it to resume).
  void Add(const char* p, size_t n, bool toFile) {
    if (toFile != blockToFile) Flush();
    blockToFile = toFile;
    block.append(p, n);
    if (block.size() >= kBlock) {
      handedOver = true;
      Flush();
    }
  }
  // `last`: no more bytes come for the file.
  void Flush(bool last = false) {
    if (block.empty()) return;
    auto chunk = std::make_shared<const std::string>(std::move(block));
    block = std::string();
    if (!last) block.reserve(kBlock + (256u << 10));
    if (md5) {
      md5->Add(chunk);
      sha->Add(chunk);
    }
    if (!file || !blockToFile) return;
    if (last)
      file->AddLast(std::move(chunk));
    else
      file->Add(std::move(chunk));
  }
  static constexpr size_t kBlock = 1u << 20;
};

Transfer::Transfer(std::shared_ptr<WebRequestState> s, WebWorker* w) : state(std::move(s)), worker(w) {}

Transfer::~Transfer() = default;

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
  if (state->digests && !body) body = MakeBody();
  return true;
}

std::unique_ptr<BodyBlocks> Transfer::MakeBody() const {
  auto made = std::make_unique<BodyBlocks>();
  if (state->digests) {
    made->md5 = std::make_unique<DigestThread>(EVP_md5());
    made->sha = std::make_unique<DigestThread>(EVP_sha256());
  }
  return made;
}

bool Transfer::HasFile() const { return body && body->file; }

// Closes the download file once every byte taken is written; false (with fileError set) when
// they did not all land.
bool Transfer::CloseFile() {
  if (!HasFile()) return true;
  if (body->blockToFile) body->Flush(true);
  const bool ok = body->file->Close();
  if (!ok && fileError.empty()) fileError = body->file->Error();
  body->file.reset();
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
  const char* path = state->downloadPath.c_str();
  const int fd = state->resume ? ::open(path, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
                               : ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;  // errno says why
  body = MakeBody();
  body->file = std::make_unique<FileWriter>(fd, state->downloadPath);
  if (!state->resume) return true;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fileError = Format("Cannot read '{0}': {1}", state->downloadPath, std::strerror(errno));
      return false;
    }
    if (n == 0) break;
    if (body->md5) body->Add(chunk.data(), static_cast<size_t>(n), false);
    kept += static_cast<uint64_t>(n);
  }
  if (kept > state->maxBytes) {
    if (!StartOver()) return false;
  }
  state->resumed.store(kept, std::memory_order_relaxed);
  state->received.store(kept, std::memory_order_relaxed);
  return true;
}

bool Transfer::StartOver() {
  kept = 0;
  state->resumed.store(0, std::memory_order_relaxed);
  state->received.store(0, std::memory_order_relaxed);
  if (!body) return true;
  body->Reset();
  return !HasFile() || body->file->Truncate();
}

// The first body bytes of the final response decide where they go.
bool Transfer::CheckResponse() {
  lengthChecked = true;
  long code = 0;
  int64_t length = -1;
  ResponseInfo(code, length);
  toBuffer = HasFile() && code >= 400;
  if (HasFile() && kept > 0 && code != 206 && !toBuffer && !StartOver()) {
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
  if (HasFile() && !toBuffer) {
    if (body->file->Failed()) {
      fileError = body->file->Error();
      return false;
    }
    body->Add(p, len, true);
  } else {
    buffer.append(p, len);
    if (body && !toBuffer) body->Add(p, len, false);
  }
  state->received.fetch_add(len, std::memory_order_relaxed);
  worker->Progressed();
  return true;
}

namespace {
// What is left of a transfer while its last writes and digests end.
struct Settling final : Transfer {
  using Transfer::Transfer;
  void ResponseInfo(long& code, int64_t& length) const override {
    code = 0;
    length = -1;
  }
};
}  // namespace

void Transfer::Conclude(long code, WebRequestResult transport, std::string message) {
  if (!body || !body->handedOver) return Settle(code, transport, std::move(message));
  // The writes and digests of a large body still under way end on a thread of their own, so that
  // the other transfers keep arriving meanwhile.
  auto rest = std::make_shared<Settling>(state, worker);
  Transfer& r = *rest;
  r.statusLine = std::move(statusLine);
  r.responseHeaders = std::move(responseHeaders);
  r.kept = kept;
  r.buffer = std::move(buffer);
  r.fileError = std::move(fileError);
  r.toBuffer = toBuffer;
  r.aborted = aborted;
  r.body = std::move(body);
  worker->Later(state->downloadPath, [rest, code, transport, message = std::move(message)]() mutable {
    rest->Settle(code, transport, std::move(message));
  });
}

void Transfer::Settle(long code, WebRequestResult transport, std::string message) {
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
  } else if (body && body->md5) {
    body->Flush();
    std::string md5 = body->md5->Finish(), sha256 = body->sha->Finish();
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
