#include "engine/net/WebWorker.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/net/NetBackend.h"
#include "engine/net/Transfer.h"
#include "engine/net/WebRequestState.h"

namespace engine {
namespace {

constexpr const char* kShuttingDown = "The app is shutting down";

bool IsSchemeChar(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of "scheme://...", lower-cased; "" when the text has none (a plain path).
std::string SchemeOf(std::string_view url) {
  size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  std::string scheme;
  for (size_t i = 0; i < sep; ++i) {
    if (!IsSchemeChar(url[i], i == 0)) return {};
    scheme += static_cast<char>(url[i] | 0x20);
  }
  return scheme;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The local path a request reads, or "" for a network URL.
std::string LocalPathOf(const std::string& url) {
  std::string scheme = SchemeOf(url);
  std::string path;
  if (scheme.empty()) {
    path = url;
  } else if (scheme == "file") {
    std::string_view rest = std::string_view(url).substr(7);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    path = PercentDecode(rest);
  } else {
    return {};
  }
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

// A local file, read on the worker thread a chunk per turn of its loop, so that it makes progress
// beside the network transfers and an abort still ends it between two chunks. As for any URL, the
// method, body and headers do not apply to it; a resumed download of a file always starts over.
struct LocalRead : Transfer {
  using Transfer::Transfer;
  ~LocalRead() override {
    if (source) std::fclose(source);
  }
  void ResponseInfo(long& code, int64_t& length) const override {
    code = 0;
    length = size;
  }
  std::string path;
  FILE* source = nullptr;
  int64_t size = -1;
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

}  // namespace

struct WebWorker::Impl {
  WebWorker* owner = nullptr;
  std::unique_ptr<NetBackend> net;  // made for the first network request
  std::string netFailure;           // why it could not be made
  std::vector<std::unique_ptr<LocalRead>> reads;
  // Ends of transfers under way on threads of their own.
  struct Ending {
    std::string downloadPath;
    std::atomic<bool> over{false};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Ending>> endings;

  // Joins the endings that are over, or with `path` those into that file, or with `all` every one.
  void JoinEndings(const std::string* path, bool all) {
    for (auto it = endings.begin(); it != endings.end();) {
      Ending& e = **it;
      if (all || e.over.load(std::memory_order_acquire) || (path && e.downloadPath == *path)) {
        e.thread.join();
        it = endings.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<char> chunk = std::vector<char>(256u << 10);

  // Ends a request that never got under way.
  void FailEarly(const std::shared_ptr<WebRequestState>& s, WebRequestResult r, std::string error) {
    s->Complete(r, 0, std::move(error), {}, {});
    owner->Finished();
  }

  void Start(const std::shared_ptr<WebRequestState>& s) {
    if (s->done.load(std::memory_order_acquire)) {  // aborted before it got here
      owner->Finished();
      return;
    }
    // The file is the new transfer's only once an earlier one into it has ended.
    if (!s->downloadPath.empty()) JoinEndings(&s->downloadPath, false);
    const std::string scheme = SchemeOf(s->url);
    if (scheme.empty() || scheme == "file") return StartLocal(s);
    if (!net && netFailure.empty()) {
      std::unique_ptr<NetBackend> made = OpenNetBackend(*owner, netFailure);
      if (!made && netFailure.empty()) netFailure = "no network backend";
      if (made) {
        {
          std::lock_guard lock(owner->m_);
          net = std::move(made);
        }
        // Setting the network up registered the TLS library's clean-up at exit. The worker has
        // to stop before it runs, so that this thread ends while the library can still free the
        // thread's state; exit runs the handlers registered last first.
        std::atexit([] { WebWorker::Instance().Stop(); });
      } else {
        Log::Error("Web requests: cannot use the network: " + netFailure);
      }
    }
    if (!net) return FailEarly(s, WebRequestResult::ConnectionError, "Cannot use the network: " + netFailure);
    net->Start(s);
  }

  void StartLocal(const std::shared_ptr<WebRequestState>& s) {
    const std::string path = LocalPathOf(s->url);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
      std::string why = path.empty() ? "empty path" : std::strerror(errno);
      return FailEarly(s, WebRequestResult::ConnectionError,
                       Format("Cannot read local file '{0}': {1}", path, why));
    }
    if (S_ISDIR(st.st_mode))
      return FailEarly(s, WebRequestResult::ConnectionError,
                       Format("Cannot read local file '{0}': it is a folder", path));
    auto t = std::make_unique<LocalRead>(s, owner);
    t->path = path;
    t->size = st.st_size;
    if (!t->Begin()) return;
    if (t->kept > 0 && !t->StartOver())
      return t->Fail(WebRequestResult::DataProcessingError, "Cannot start the download over");
    t->source = std::fopen(path.c_str(), "rb");
    if (!t->source)
      return t->Fail(WebRequestResult::ConnectionError,
                     Format("Cannot read local file '{0}': {1}", path, std::strerror(errno)));
    if (s->timeout > 0)
      t->deadline =
          std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                 std::chrono::duration<double>(s->timeout));
    reads.push_back(std::move(t));
  }

  std::unique_ptr<LocalRead> TakeRead(const WebRequestState* s) {
    for (auto it = reads.begin(); it != reads.end(); ++it) {
      if ((*it)->state.get() == s) {
        std::unique_ptr<LocalRead> out = std::move(*it);
        reads.erase(it);
        return out;
      }
    }
    return nullptr;
  }

  // One chunk of every local read; those that end are concluded.
  void StepReads() {
    std::vector<LocalRead*> reading;
    for (auto& t : reads) reading.push_back(t.get());
    for (LocalRead* t : reading) {
      size_t n = std::fread(chunk.data(), 1, chunk.size(), t->source);
      if (n > 0 && !t->Accept(chunk.data(), n)) {
        TakeRead(t->state.get())
            ->Conclude(0, WebRequestResult::DataProcessingError, "Failed writing received data");
      } else if (n == 0 && std::ferror(t->source)) {
        std::string why = Format("Cannot read local file '{0}': {1}", t->path, std::strerror(errno));
        TakeRead(t->state.get())->Conclude(0, WebRequestResult::ConnectionError, std::move(why));
      } else if (n == 0) {
        TakeRead(t->state.get())->Conclude(0, WebRequestResult::Success, {});
      } else if (std::chrono::steady_clock::now() > t->deadline) {
        std::string why = Format("Cannot read local file '{0}': timed out after {1} bytes", t->path,
                                 t->state->received.load(std::memory_order_relaxed));
        TakeRead(t->state.get())->Conclude(0, WebRequestResult::ConnectionError, std::move(why));
      }
    }
  }

  void Cancel(const std::shared_ptr<WebRequestState>& s) {
    if (std::unique_ptr<LocalRead> t = TakeRead(s.get()))
      t->Aborted("Request aborted");
    else if (net)
      net->Cancel(s.get());
  }

  void AbortAll() {
    while (!reads.empty()) {
      std::unique_ptr<LocalRead> t = std::move(reads.back());
      reads.pop_back();
      t->Aborted(kShuttingDown);
    }
    if (net) net->AbortAll(kShuttingDown);
  }
};

// Joins the worker when the program exits. The worker object itself stays allocated, so a request
// released during exit still finds it (and is refused).
struct WorkerStopper {
  WebWorker* w;
  ~WorkerStopper() { w->Stop(); }
};

namespace {
std::atomic<WebWorker*> started{nullptr};
}

WebWorker& WebWorker::Instance() {
  static WebWorker* worker = new WebWorker();
  static WorkerStopper stopper{worker};
  started.store(worker, std::memory_order_release);
  return *worker;
}

WebWorker* WebWorker::IfStarted() { return started.load(std::memory_order_acquire); }

WebWorker::WebWorker() : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  thread_ = std::thread([this] { Run(); });
}

void WebWorker::WakeLocked() {
  if (impl_->net)
    impl_->net->Wake();
  else
    wake_.notify_one();
}

void WebWorker::Stop() {
  {
    std::lock_guard lock(m_);
    if (stopping_) return;
    stopping_ = true;
    WakeLocked();
  }
  if (thread_.joinable()) thread_.join();
  impl_->net.reset();
}

void WebWorker::Post(Command c) {
  {
    std::lock_guard lock(m_);
    if (!stopping_) {
      queue_.push_back(std::move(c));
      WakeLocked();
      return;
    }
  }
  if (!c.cancel) {
    c.state->Complete(WebRequestResult::ConnectionError, 0, kShuttingDown, {}, {});
    Finished();
  }
}

void WebWorker::Submit(std::shared_ptr<WebRequestState> s) {
  {
    std::lock_guard lock(am_);
    ++inFlight_;
  }
  Post({false, std::move(s)});
}

void WebWorker::Cancel(std::shared_ptr<WebRequestState> s) { Post({true, std::move(s)}); }

void WebWorker::Progressed() {
  {
    std::lock_guard lock(am_);
    ++generation_;
  }
  acv_.notify_all();
}

void WebWorker::Finished() {
  {
    std::lock_guard lock(am_);
    ++generation_;
    ++completions_;
    --inFlight_;
  }
  acv_.notify_all();
}

void WebWorker::Later(const std::string& downloadPath, std::function<void()> job) {
  auto ending = std::make_unique<Impl::Ending>();
  ending->downloadPath = downloadPath;
  ending->thread = std::thread([e = ending.get(), job = std::move(job)]() mutable {
    job();
    job = nullptr;  // what it holds goes on this thread, before the join
    e->over.store(true, std::memory_order_release);
  });
  impl_->endings.push_back(std::move(ending));
}

void WebWorker::WaitForActivity(double maxSeconds) { WaitForChange(generation_, maxSeconds); }

void WebWorker::WaitForCompletion(double maxSeconds) { WaitForChange(completions_, maxSeconds); }

void WebWorker::WaitForChange(const uint64_t& counter, double maxSeconds) {
  if (inFlight_.load(std::memory_order_acquire) <= 0) return;
  std::unique_lock lock(am_);
  if (inFlight_ <= 0) return;
  uint64_t seen = counter;
  acv_.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                [&] { return counter != seen || inFlight_ <= 0; });
}

void WebWorker::Run() {
  for (;;) {
    std::vector<Command> commands;
    {
      std::lock_guard lock(m_);
      if (stopping_) break;  // what is still queued is answered below
      commands.swap(queue_);
    }
    for (auto& c : commands) {
      if (c.cancel)
        impl_->Cancel(c.state);
      else
        impl_->Start(c.state);
    }
    impl_->StepReads();
    impl_->JoinEndings(nullptr, false);
    // While local files are read the loop only looks in on the network.
    const int waitMs = impl_->reads.empty() ? 1000 : 0;
    if (impl_->net) {
      impl_->net->Run(waitMs);
    } else if (waitMs > 0) {
      std::unique_lock lock(m_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    }
  }
  impl_->AbortAll();
  impl_->JoinEndings(nullptr, true);
  std::lock_guard lock(m_);
  for (auto& c : queue_) {
    if (c.cancel) continue;
    c.state->Complete(WebRequestResult::ConnectionError, 0, kShuttingDown, {}, {});
    Finished();
  }
  queue_.clear();
}

}  // namespace engine
