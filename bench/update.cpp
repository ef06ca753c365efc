// The content update against nginx: 20 bundles of 10 MiB each downloaded, checked (size, MD5 and
// SHA-256 of signed content, the signature of the version file) and flushed into place, against
// curl fetching the same files one after another while MD5 and SHA-256 read the stream and
// each file is flushed (and, for the transfer alone, against plain curl); and the check step
// against md5sum.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "RemoteSteps.h"
#include "config/BrixGameConfig.h"
#include "core/AppConfig.h"
#include "core/BrixUtils.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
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

Server& server() {
  static Server s;
  return s;
}

double Seconds(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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

void BM_CheckStep(benchmark::State& state) {
  Server& s = server();
  engine::TestApp app;
  fs::copy(s.cdn + "/Bench/Android/Versions/1.0.1/Bundles", app.dataPath() + "/Bundles",
           fs::copy_options::recursive);
  auto* vm = brix::BrixVersionManager::Inst();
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
  const std::string cmd = "md5sum '" + s.cdn + "/Bench/Android/Versions/1.0.1/Bundles/'b* > /dev/null";
  for (auto _ : state) {
    int rc = 0;
    double secs = Seconds([&] { rc = std::system(cmd.c_str()); });
    if (rc != 0) state.SkipWithError("md5sum failed");
    state.SetIterationTime(secs);
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_Md5sumTwentyBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
