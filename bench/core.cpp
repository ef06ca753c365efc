// The log file against spdlog's synchronous file logger and its asynchronous one (bounded
// blocking queue, and a queue large enough never to block), messages per second from 1 and 4
// threads, end to end (every message in the file before the clock stops); and the MD5 of a
// 256 MiB file against md5sum over the same file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/BrixUtils.h"
#include "core/ZelLog.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/TestApp.h"

#ifdef BRIX_BENCH_SPDLOG
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace {
namespace fs = std::filesystem;

constexpr int kMessages = 200000;  // per iteration, shared among the threads
const std::string kMessage = "player 12345 finished level 17 in 83.2 s with 3 stars and 1200 coins";

template <class F>
void OnThreads(int threads, F&& logOne) {
  std::vector<std::thread> pool;
  const int each = kMessages / threads;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i = 0; i < each; ++i) logOne();
    });
  for (auto& th : pool) th.join();
}

// Every message must be in the file when the clock stops; a short file fails the benchmark.
bool AllLinesIn(const std::string& path, int64_t expected) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int64_t lines = 0;
  char buf[1 << 16];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    for (size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
  std::fclose(f);
  return lines == expected;
}

// A fresh log file per iteration, so the disk does not fill up across iterations.
brix::ZelLog* FreshLog(brix::ZelLog* old, engine::TestApp& app) {
  if (old) {
    const std::string path = old->FilePath();
    engine::App::Current().Destroy(old->sceneObject());
    app.Step();
    fs::remove(path);
  }
  return brix::ZelLog::Inst();
}

void BM_ZelLog(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  engine::TestApp app;
  brix::ZelLog* log = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    log = FreshLog(log, app);
    state.ResumeTiming();
    OnThreads(threads, [log] { log->Log(kMessage, std::string(), engine::LogLevel::Info); });
    log->Flush();
    state.PauseTiming();
    if (!AllLinesIn(log->FilePath(), kMessages / threads * threads))
      state.SkipWithError("messages missing from the file");
    state.ResumeTiming();
  }
  FreshLog(log, app);
  state.SetItemsProcessed(state.iterations() * (kMessages / threads) * threads);
}
BENCHMARK(BM_ZelLog)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same through the engine's log (handler dispatch included), as the app logs.
void BM_ZelLogThroughEngineLog(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  engine::TestApp app;
  engine::Log::SetConsole(false);
  brix::ZelLog* log = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    log = FreshLog(log, app);
    state.ResumeTiming();
    OnThreads(threads, [] { engine::Log::Info(kMessage); });
    log->Flush();
  }
  FreshLog(log, app);
  state.SetItemsProcessed(state.iterations() * (kMessages / threads) * threads);
}
BENCHMARK(BM_ZelLogThroughEngineLog)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

#ifdef BRIX_BENCH_SPDLOG
// spdlog writes the same line layout as the log file: local time to the millisecond, a tab, the
// message.
constexpr const char* kSpdlogPattern = "%Y-%m-%d %H:%M:%S.%e\t%v";

std::string SpdlogPath() {
  return (fs::temp_directory_path() / ("brix-bench-spdlog-" + std::to_string(::getpid()) + ".txt")).string();
}

// The synchronous file logger: each call formats and writes into the sink's stdio buffer under
// the sink's lock; the buffer is flushed at the end.
void BM_SpdlogSyncFile(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = SpdlogPath();
  for (auto _ : state) {
    state.PauseTiming();
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    auto logger = std::make_shared<spdlog::logger>("bench", sink);
    logger->set_pattern(kSpdlogPattern);
    state.ResumeTiming();
    OnThreads(threads, [&logger] { logger->info(kMessage); });
    logger->flush();
    state.PauseTiming();
    logger.reset();
    sink.reset();
    if (!AllLinesIn(path, kMessages / threads * threads))
      state.SkipWithError("messages missing from the file");
    fs::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kMessages / threads) * threads);
}
BENCHMARK(BM_SpdlogSyncFile)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The asynchronous logger: one writer thread behind a queue. `block` is spdlog's default
// policy with a queue of 8 192; the non-blocking form has a queue that holds every message of
// an iteration, so no caller ever waits and none is dropped.
void SpdlogAsync(benchmark::State& state, size_t queue, spdlog::async_overflow_policy policy) {
  const int threads = static_cast<int>(state.range(0));
  const std::string path = SpdlogPath();
  for (auto _ : state) {
    state.PauseTiming();
    auto pool = std::make_shared<spdlog::details::thread_pool>(queue, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool, policy);
    logger->set_pattern(kSpdlogPattern);
    state.ResumeTiming();
    OnThreads(threads, [&logger] { logger->info(kMessage); });
    // The pool's threads drain the queue before they end; the sink closes the file after them.
    logger.reset();
    pool.reset();
    sink.reset();
    state.PauseTiming();
    if (!AllLinesIn(path, kMessages / threads * threads))
      state.SkipWithError("messages missing from the file");
    fs::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kMessages / threads) * threads);
}
void BM_SpdlogAsyncFileBlocking(benchmark::State& state) {
  SpdlogAsync(state, 8192, spdlog::async_overflow_policy::block);
}
void BM_SpdlogAsyncFileNonBlocking(benchmark::State& state) {
  SpdlogAsync(state, kMessages, spdlog::async_overflow_policy::overrun_oldest);
}
BENCHMARK(BM_SpdlogAsyncFileBlocking)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpdlogAsyncFileNonBlocking)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// ---- MD5 of a 256 MiB file

class BigFile {
 public:
  static const std::string& Path() {
    static BigFile f;
    return f.path_;
  }

 private:
  BigFile() {
    std::string dir = (fs::temp_directory_path() / "brix-bench-md5-XXXXXX").string();
    if (!::mkdtemp(dir.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = dir;
    path_ = dir + "/big.bin";
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path_);
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    for (int mib = 0; mib < 256; ++mib) {
      for (auto& v : block) v = rng();
      std::fwrite(block.data(), sizeof(uint64_t), block.size(), f);
    }
    std::fclose(f);
  }
  ~BigFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_, path_;
};

std::string Md5Sum(const std::string& path) {
  // Our own temporary path, quoted; nothing from outside reaches the command.
  std::FILE* p = ::popen(("md5sum '" + path + "'").c_str(), "r");
  if (!p) throw std::runtime_error("cannot run md5sum");
  char out[64] = {};
  size_t n = std::fread(out, 1, 32, p);
  ::pclose(p);
  return std::string(out, n);
}

void BM_GetMD5HashFromFile256MiB(benchmark::State& state) {
  const std::string& path = BigFile::Path();
  const std::string expected = Md5Sum(path);  // also warms the page cache
  for (auto _ : state) {
    std::string h = brix::BrixUtils::GetMD5HashFromFile(path);
    if (h != expected) state.SkipWithError("digest differs from md5sum");
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_GetMD5HashFromFile256MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Md5sumCommand256MiB(benchmark::State& state) {
  const std::string& path = BigFile::Path();
  Md5Sum(path);
  for (auto _ : state) benchmark::DoNotOptimize(Md5Sum(path));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_Md5sumCommand256MiB)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
