#include "core/ZelLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Format.h"

namespace brix {
namespace fs = std::filesystem;

namespace {
const std::string kSplitLine(ZelLog::kSplitLineLength, '-');
// The writer moves text to the file once this much piled up, or this long after the first entry
// of a batch arrived, whichever comes first.
constexpr size_t kBatchBytes = 64 * 1024;
constexpr auto kBatchDelay = std::chrono::milliseconds(20);

bool IsBlockLevel(engine::LogLevel level) {
  return level == engine::LogLevel::Error || level == engine::LogLevel::Assert ||
         level == engine::LogLevel::Exception;
}

// "YYYY-MM-DD HH:MM:SS.mmm" of the local wall clock. The text up to the seconds is kept per
// thread and remade only when the second changes, so the zone lookup is paid once a second.
void AppendTimeText(std::string& out) {
  struct Cache {
    time_t second = -1;
    char text[32] = {};
    size_t length = 0;
  };
  thread_local Cache cache;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != cache.second) {
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    cache.length = std::strftime(cache.text, sizeof cache.text, "%Y-%m-%d %H:%M:%S", &tm);
    cache.second = ts.tv_sec;
  }
  out.append(cache.text, cache.length);
  const int ms = static_cast<int>(ts.tv_nsec / 1000000);
  const char frac[4] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                        static_cast<char>('0' + ms % 10)};
  out.append(frac, 4);
}

// Held only to append an entry or to swap buffers: far shorter than a sleep and a wake-up, and
// its release is a plain store where a mutex's is another atomic operation. A thread that finds
// it taken for long (its holder descheduled) yields instead of burning the core.
struct SpinLock {
  std::atomic<bool> held{false};
  void lock() {
    int spins = 0;
    while (held.exchange(true, std::memory_order_acquire))
      while (held.load(std::memory_order_relaxed))
        if (++spins > 64) std::this_thread::yield();
  }
  void unlock() { held.store(false, std::memory_order_release); }
};

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

// What the handlers and the writer thread share. The handlers hold it too, so a message that
// arrives on another thread while the behaviour is going away finds a closed sink, not freed memory.
struct ZelLog::Sink {
  SpinLock lock;
  std::condition_variable_any wake;     // the writer: text arrived, or closing
  std::condition_variable_any written;  // Flush: a batch reached the file
  std::string messages;
  uint64_t appendedBytes = 0;
  uint64_t writtenBytes = 0;
  int flushers = 0;  // threads waiting in Flush
  bool running = false;
  bool writerDone = false;
  int fd = -1;
  std::string path;
  std::thread writer;

  void Log(const std::string& message, const std::string& stackTrace, engine::LogLevel level) {
    thread_local std::string entry;
    entry.clear();
    const bool block = IsBlockLevel(level);
    if (block) {
      entry += kSplitLine;
      entry += '\n';
    }
    AppendTimeText(entry);
    entry += '\t';
    entry += message;
    entry += '\n';
    if (block) {
      entry += stackTrace;
      entry += '\n';
      entry += kSplitLine;
    }
    bool wake1;
    {
      std::lock_guard g(lock);
      if (!running) return;
      const size_t before = messages.size();
      messages += entry;
      appendedBytes += entry.size();
      wake1 = before == 0 || (before < kBatchBytes && messages.size() >= kBatchBytes);
    }
    // The writer waits for the first entry, then for a batch to fill (or a moment to pass), so
    // only the entries that start a batch or fill it wake it.
    if (wake1) wake.notify_one();
  }

  void Write() {
    std::string batch;
    bool failed = false;
    std::unique_lock g(lock);
    for (;;) {
      wake.wait(g, [&] { return !messages.empty() || !running; });
      if (messages.empty()) break;  // closing, and everything is out
      // A few entries are not worth a write each, and taking the lock for every one of them
      // would stall the threads that log: wait until a batch fills, someone waits for the file,
      // or the moment passes.
      wake.wait_for(g, kBatchDelay,
                    [&] { return messages.size() >= kBatchBytes || flushers > 0 || !running; });
      batch.swap(messages);
      g.unlock();
      if (!WriteAll(fd, batch) && !failed) {
        // Through the engine's log this would come straight back here; the batch is lost.
        failed = true;
        std::fprintf(stderr, "ZelLog: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
      }
      const size_t n = batch.size();
      batch.clear();
      g.lock();
      writtenBytes += n;
      written.notify_all();
    }
    writerDone = true;
    written.notify_all();
  }

  void Flush() {
    std::unique_lock g(lock);
    const uint64_t target = appendedBytes;
    if (writtenBytes >= target || writerDone) return;
    ++flushers;
    wake.notify_one();
    written.wait(g, [&] { return writtenBytes >= target || writerDone; });
    --flushers;
  }

  void Close() {
    {
      std::lock_guard g(lock);
      if (!running) return;
      running = false;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  ~Sink() { Close(); }
};

ZelLog::~ZelLog() { Close(); }

void ZelLog::InitOnCreate() {
  const std::string folder = engine::device().dataPath + LogFolder;
  using namespace std::chrono;
  const DateTime now = BrixUtils::Now();
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<seconds>(now - day)};
  const std::string name = engine::Format(
      "log_{0}_{1}_{2}_{3}_{4}_{5}.txt", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
      static_cast<unsigned>(ymd.day()), hms.hours().count(), hms.minutes().count(), hms.seconds().count());
  filePath_ = engine::Format("{0}/{1}", folder, name);

  std::error_code ec;
  if (fs::exists(filePath_, ec)) fs::remove(filePath_);
  if (!fs::is_directory(folder)) fs::create_directories(folder);

  auto sink = std::make_shared<Sink>();
  sink->path = filePath_;
  sink->fd = ::open(filePath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (sink->fd < 0)
    throw std::runtime_error("cannot open the log file '" + filePath_ + "': " + std::strerror(errno));
  sink->running = true;
  sink->writer = std::thread([s = sink.get()] { s->Write(); });
  sink_ = sink;

  _mainThreadID = std::this_thread::get_id();
  const std::thread::id mainId = _mainThreadID;
  // HandleMainThreadLog and HandleOtherThreadLog: each message reaches exactly one of them, a
  // main-thread message the first, any other the second.
  mainHandler_ = engine::Log::AddMainThreadHandler(
      [sink, mainId](const std::string& m, const std::string& st, engine::LogLevel l) {
        if (std::this_thread::get_id() == mainId) sink->Log(m, st, l);
      });
  otherHandler_ = engine::Log::AddThreadedHandler(
      [sink, mainId](const std::string& m, const std::string& st, engine::LogLevel l) {
        if (std::this_thread::get_id() != mainId) sink->Log(m, st, l);
      });
}

void ZelLog::Log(const std::string& message, const std::string& stackTrace, engine::LogLevel level) {
  if (sink_) sink_->Log(message, stackTrace, level);
}

void ZelLog::Close() {
  if (mainHandler_) engine::Log::RemoveHandler(std::exchange(mainHandler_, 0));
  if (otherHandler_) engine::Log::RemoveHandler(std::exchange(otherHandler_, 0));
  if (sink_) sink_->Close();
}

void ZelLog::Flush() {
  if (sink_) sink_->Flush();
}

}  // namespace brix
