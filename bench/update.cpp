// The content update against nginx: 20 bundles of 10 MiB each downloaded, checked (size, MD5 and
// SHA-256 of signed content, the signature of the version file) and flushed into place, against
// the same work done well in one process: libcurl fetching the files one after another over one
// connection, MD5 and SHA-256 each on a thread of its own reading the stream, each file flushed
// while the next one arrives. The same with shell tools (curl piped into md5sum and openssl,
// about 80 processes) and plain curl (the transfer alone) are shown for information; and the
// check step against md5sum.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "RemoteSteps.h"
#include "config/BrixGameConfig.h"
#include "core/AppConfig.h"
#include "core/BrixUtils.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "engine/net/WebRequest.h"
#include "support/NginxServer.h"
#include "support/TestHttpServer.h"
#include "update/BrixVersionInfo.h"
#include "update/BrixVersionManager.h"
#include "update/ContentSignature.h"
#include "update/UpdateSettings.h"
#include "update/VersionFileSignature.h"

namespace {
namespace fs = std::filesystem;
constexpr int kBundles = 20;
// 10 << 20 is 10 485 760 bytes, so kTotal comes to 209 715 200 bytes for the 20 bundles.
constexpr size_t kBundleSize = 10u << 20;
constexpr int64_t kTotal = int64_t{kBundles} * kBundleSize;

// The published content, made once per run.
struct Server {
  std::string root, cdn;
  brix::BrixVersionInfo info;
  std::unique_ptr<testsupport::NginxServer> nginx;
  std::string publicKey;

  Server() {
    root = (fs::temp_directory_path() / ("brix-bench-update-" + std::to_string(::getpid()))).string();
    cdn = root + "/cdn";
    const std::string dir = cdn + "/Bench/Android/Versions/1.0.1/";
    std::mt19937_64 rng(42);
    info.version = "1.0.1";
    info.bundles.emplace();
    std::string bytes(kBundleSize, '\0');
    for (int i = 0; i < kBundles; ++i) {
      for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        uint64_t v = rng();
        std::memcpy(bytes.data() + at, &v, 8);
      }
      const std::string name = "Bundles/b" + std::to_string(i);
      engine::WriteFileAtomic(dir + name, bytes);
      info.bundles->push_back({name, brix::BrixUtils::GetMD5HashFromFile(dir + name),
                               static_cast<int64_t>(kBundleSize), brix::Sha256Hex(bytes)});
    }
    // Signed, as a player built with a key would demand.
    const brix::ContentKeyPair key = brix::GenerateContentKeyPair();
    publicKey = key.publicHex;
    const std::string text = brix::JsonTraits<std::optional<brix::BrixVersionInfo>>::Write(info);
    engine::WriteFileAtomic(cdn + "/Bench/Android/version.json", text);
    engine::WriteFileAtomic(cdn + "/Bench/Android/version.json.sig",
                            brix::SignVersionFile(key.privatePem, {"Bench", "Android", std::nullopt}, text));
    nginx = std::make_unique<testsupport::NginxServer>(cdn);
  }
  ~Server() {
    nginx.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string BundleUrl(int i) const {
    return nginx->Url("/Bench/Android/Versions/1.0.1/Bundles/b" + std::to_string(i));
  }
};

// Built on the first call and then shared. The benchmarks call it before their loops, so
// generating and signing the content is not timed.
Server& server() {
  static Server s;
  return s;
}

using benchupdate::Seconds;

void BM_UpdateTwentyBundles(benchmark::State& state) {
  Server& s = server();
  for (auto _ : state) {
    engine::TestApp app;
    benchupdate::ConfigurePlayer(app, "Bench", s.nginx->Url(""));
    brix::UpdateSettings::publicKey() = s.publicKey;
    // The two remote steps: the server's version file, then the downloads (the check step is
    // measured on its own below).
    double secs = 0;
    if (!benchupdate::RunRemoteSteps(app, "Bench", secs)) state.SkipWithError("the update did not finish");
    state.SetIterationTime(secs);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_UpdateTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Times a shell command that fills `out`, emptied before each run.
void TimeCommandIntoFolder(benchmark::State& state, const std::string& cmd, const std::string& out,
                           const char* failure) {
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    int rc = 0;
    double secs = Seconds([&] { rc = std::system(cmd.c_str()); });
    if (rc != 0) state.SkipWithError(failure);
    state.SetIterationTime(secs);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}

void BM_CurlTwentyBundles(benchmark::State& state) {
  Server& s = server();
  const std::string out = s.root + "/curl-out";
  std::string cmd = "curl -s -f --output-dir '" + out + "'";
  for (int i = 0; i < kBundles; ++i) cmd += " -o b" + std::to_string(i) + " '" + s.BundleUrl(i) + "'";
  TimeCommandIntoFolder(state, cmd, out, "curl failed");
}
BENCHMARK(BM_CurlTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work as the update with standard tools: each file fetched by curl while md5sum and
// OpenSSL's SHA-256 (the library the update uses; coreutils' sha256sum is several times slower)
// read the stream, then flushed to disk while the next one is fetched, as the update does. The
// update checks both digests and makes every file durable before it counts as installed; curl
// alone does neither, so it is shown for the transfer only.
void BM_CurlCheckedTwentyBundles(benchmark::State& state) {
  Server& s = server();
  const std::string out = s.root + "/curl-checked";
  std::string script = "set -e -o pipefail; cd '" + out + "'; ";
  for (int i = 0; i < kBundles; ++i) {
    const std::string f = "b" + std::to_string(i);
    script += "curl -s -f '" + s.BundleUrl(i) + "' | tee >(md5sum > " + f +
              ".md5) >(openssl dgst -sha256 > " + f + ".sha256) > " + f + "; sync " + f + " & ";
  }
  script += "wait; sync .";
  const std::string cmd = "bash -c \"" + script + "\"";
  TimeCommandIntoFolder(state, cmd, out, "curl, md5sum, openssl or sync failed");
}
BENCHMARK(BM_CurlCheckedTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A thread that runs the jobs handed to it in order.
class Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  ~Worker() {
    Post(nullptr);
    thread_.join();
  }
  void Post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    wake_.notify_one();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
        if (!job) return;
        busy_ = true;
      }
      job();
      std::lock_guard lock(mutex_);
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  std::thread thread_;
};

// One digest fed on its own thread, in blocks of 1 MiB.
struct DigestThread {
  explicit DigestThread(const EVP_MD* md) : md(md), ctx(EVP_MD_CTX_new()) {}
  ~DigestThread() { EVP_MD_CTX_free(ctx); }
  void Begin() {
    worker.Post([this] { EVP_DigestInit_ex(ctx, md, nullptr); });
  }
  void Feed(std::shared_ptr<const std::string> block) {
    worker.Post([this, block] { EVP_DigestUpdate(ctx, block->data(), block->size()); });
  }
  std::string End() {
    std::string hex;
    worker.Post([&] {
      unsigned char out[EVP_MAX_MD_SIZE];
      unsigned n = 0;
      EVP_DigestFinal_ex(ctx, out, &n);
      hex = engine::HexLower(out, n);
    });
    worker.Wait();
    return hex;
  }
  const EVP_MD* md;
  EVP_MD_CTX* ctx;
  Worker worker;
};

// The update's work written directly against libcurl and OpenSSL: each bundle fetched over one
// kept connection into its file, MD5 and SHA-256 computed each on a thread while it arrives and
// compared with the version file's, the file flushed on a third thread while the next one is
// fetched, the folder flushed once at the end.
void BM_InProcessCheckedTwentyBundles(benchmark::State& state) {
  Server& s = server();
  const std::string out = s.root + "/in-process";
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  DigestThread md5(EVP_md5()), sha(EVP_sha256());
  Worker flusher;
  struct Sink {
    int fd = -1;
    std::shared_ptr<std::string> block;
    DigestThread *md5, *sha;
    bool failed = false;
    void Ship() {
      if (!block || block->empty()) return;
      if (::write(fd, block->data(), block->size()) != static_cast<ssize_t>(block->size())) failed = true;
      md5->Feed(block);
      sha->Feed(block);
      block.reset();
    }
  };
  auto onData = +[](char* data, size_t, size_t n, void* user) -> size_t {
    auto* sink = static_cast<Sink*>(user);
    if (!sink->block) {
      sink->block = std::make_shared<std::string>();
      sink->block->reserve(1u << 20);
    }
    sink->block->append(data, n);
    if (sink->block->size() >= (1u << 20)) sink->Ship();
    return n;
  };
  for (auto _ : state) {
    fs::remove_all(out);
    fs::create_directories(out);
    bool ok = true;
    double secs = Seconds([&] {
      for (int i = 0; i < kBundles && ok; ++i) {
        Sink sink{.md5 = &md5, .sha = &sha};
        sink.fd = ::open((out + "/b" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        md5.Begin();
        sha.Begin();
        const std::string url = s.BundleUrl(i);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        ok = sink.fd >= 0 && curl_easy_perform(curl) == CURLE_OK;
        sink.Ship();
        const auto& want = (*s.info.bundles)[size_t(i)];
        ok = ok && !sink.failed && md5.End() == want.md5 && sha.End() == want.sha256;
        const int fd = sink.fd;
        flusher.Post([fd] {
          ::fdatasync(fd);
          ::close(fd);
        });
      }
      flusher.Wait();
      const int dir = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
      ::fsync(dir);
      ::close(dir);
    });
    if (!ok) state.SkipWithError("the in-process download failed");
    state.SetIterationTime(secs);
  }
  curl_easy_cleanup(curl);
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_InProcessCheckedTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckStep(benchmark::State& state) {
  Server& s = server();
  engine::TestApp app;
  // The manifest names files as Bundles/b0 and so on, so the copy has to land in a Bundles folder
  // under the data path.
  fs::copy(s.cdn + "/Bench/Android/Versions/1.0.1/Bundles", app.dataPath() + "/Bundles",
           fs::copy_options::recursive);
  auto* vm = brix::BrixVersionManager::Inst();
  // Set directly from the published manifest, so the check can run without a download first.
  vm->currVersionInfo = s.info;
  for (auto _ : state) {
    bool ok = false;
    double secs = Seconds([&] { ok = vm->CheckBundleCorrect(); });
    if (!ok) state.SkipWithError("check failed");
    state.SetIterationTime(secs);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_CheckStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Md5sumTwentyBundles(benchmark::State& state) {
  Server& s = server();
  // The quote closes before b* so that the shell still expands the pattern while the folder path
  // stays quoted.
  const std::string cmd = "md5sum '" + s.cdn + "/Bench/Android/Versions/1.0.1/Bundles/'b* > /dev/null";
  for (auto _ : state) {
    int rc = 0;
    double secs = Seconds([&] { rc = std::system(cmd.c_str()); });
    if (rc != 0) state.SkipWithError("md5sum failed");
    state.SetIterationTime(secs);
  }
  // Counts the same bytes as the check step, so the two throughput figures compare directly,
  // though md5sum computes one hash and its time includes starting a process.
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_Md5sumTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A first start on Android with a package of 1 000 small bundles: from the start of the update to
// the game's start, the copy-out of every bundle and the version file included; against the same
// files copied durably and well (each copied, all flushed together, the folder once, then the
// version file).
constexpr int kPackageBundles = 1000;
constexpr size_t kPackageBundleSize = 8u << 10;

struct Package {
  engine::TestApp app;
  std::vector<std::string> names;
  std::string versionText;
  Package() {
    engine::device().platform = engine::RuntimePlatform::Android;
    const std::string data = engine::device().StreamingPath();
    brix::BrixVersionInfo info;
    info.version = "1.0.5";
    info.bundles.emplace();
    std::mt19937_64 rng(7);
    std::string bytes(kPackageBundleSize, '\0');
    for (int i = 0; i < kPackageBundles; ++i) {
      for (auto& ch : bytes) ch = char(rng());
      names.push_back("Bundles/g" + std::to_string(i % 10) + "/b" + std::to_string(i));
      engine::WriteFileAtomic(data + "/" + names.back(), bytes);
      info.bundles->push_back({names.back(), brix::BrixUtils::GetMD5HashFromFile(data + "/" + names.back()),
                               static_cast<int64_t>(bytes.size())});
    }
    versionText = brix::JsonTraits<std::optional<brix::BrixVersionInfo>>::Write(info);
    engine::WriteFileAtomic(data + "/Bundles/version.json", versionText);
    engine::WriteFileAtomic(
        app.packagePath() + "/Resources/AndroidAppConfig.json",
        R"({"ChannelName":"Release","VERSION":"1.0.0","GameIdentifier":"Bench","ResRemoteUrl":"http://127.0.0.1:1"})");
    engine::WriteFileAtomic(app.packagePath() + "/Resources/BrixConfigs/BrixStaticConfig.json",
                            R"({"languages":{}})");
  }
};

void BM_FirstStartThousandBundles(benchmark::State& state) {
  Package p;
  for (auto _ : state) {
    fs::remove_all(p.app.dataPath() + "/Bundles");
    brix::AppConfig::Reset();
    brix::AppConfig::ASSETS_VERSION.clear();
    int started = 0;
    double secs = Seconds([&] {
      brix::BrixVersionManager::Inst()->StartUpdate("Bench", [&] { ++started; });
      testsupport::RunUntilNet(
          p.app, [&] { return started > 0; }, 1000000, 600);
    });
    if (started != 1 || brix::AppConfig::ASSETS_VERSION != "1.0.5")
      state.SkipWithError("the copy-out failed");
    state.SetIterationTime(secs);
  }
  state.SetItemsProcessed(state.iterations() * kPackageBundles);
}
BENCHMARK(BM_FirstStartThousandBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DurableCopyThousandBundles(benchmark::State& state) {
  Package p;
  const std::string from = engine::device().StreamingPath() + "/", to = p.app.dataPath() + "/";
  for (auto _ : state) {
    fs::remove_all(to + "Bundles");
    double secs = Seconds([&] {
      std::vector<std::string> copies;
      std::set<std::string> folders;
      for (const auto& name : p.names) {
        const fs::path target = to + name;
        fs::create_directories(target.parent_path());
        fs::copy_file(from + name, target, fs::copy_options::overwrite_existing);
        copies.push_back(target.string());
        folders.insert(target.parent_path().string());
      }
      engine::SyncFiles(copies);
      for (const auto& folder : folders) engine::SyncFolder(folder);
      engine::WriteFileAtomic(to + "Bundles/version.json", p.versionText);
    });
    state.SetIterationTime(secs);
  }
  state.SetItemsProcessed(state.iterations() * kPackageBundles);
}
BENCHMARK(BM_DurableCopyThousandBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Latency: an update of 100 small bundles from a server that answers each request 100 ms late,
// as over a phone's network, one bundle at a time against several at once.
constexpr int kSlowBundles = 100;

std::string Md5Of(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_md5(), nullptr);
  return engine::HexLower(digest, n);
}

void BM_SlowLinkHundredBundles(benchmark::State& state) {
  testsupport::TestHttpServer slow;
  const std::string prefix = "/cdn/Bench/Android/";
  brix::BrixVersionInfo info;
  info.version = "1.0.1";
  info.bundles.emplace();
  std::map<std::string, std::string> files;
  for (int i = 0; i < kSlowBundles; ++i) {
    const std::string name = "Bundles/s" + std::to_string(i);
    std::string bytes = "bundle " + std::to_string(i) + std::string(2000, char('a' + i % 26));
    info.bundles->push_back({name, Md5Of(bytes), static_cast<int64_t>(bytes.size())});
    files[prefix + "Versions/1.0.1/" + name] = std::move(bytes);
  }
  files[prefix + "version.json"] = brix::JsonTraits<std::optional<brix::BrixVersionInfo>>::Write(info);
  for (const auto& [path, bytes] : files)
    slow.On("GET", path, [body = bytes](const testsupport::HttpRequestRecord&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return testsupport::HttpReply{200, body};
    });
  const int before = brix::UpdateSettings::parallelDownloads;
  brix::UpdateSettings::parallelDownloads = int(state.range(0));
  brix::UpdateSettings::publicKey().clear();
  for (auto _ : state) {
    engine::TestApp app;
    benchupdate::ConfigurePlayer(app, "Bench", slow.Url("/cdn"));
    // Frames at most 1/60 s apart, as on a device (sooner when a transfer moves).
    double secs = 0;
    if (!benchupdate::RunRemoteSteps(app, "Bench", secs, [&](const std::function<bool()>& done) {
          while (!done()) {
            app.Step();
            if (!done()) engine::WebRequest::WaitForActivity(1.0 / 60);
          }
        }))
      state.SkipWithError("the update did not finish");
    state.SetIterationTime(secs);
  }
  brix::UpdateSettings::parallelDownloads = before;
}
BENCHMARK(BM_SlowLinkHundredBundles)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Turned off before the benchmarks run, so the engine's console logging neither mixes with the
  // results nor adds to the times.
  engine::Log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
