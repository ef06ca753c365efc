// Delta updates against nginx: content built and published by the content tool, then updated
// from the version before it, once through the patches that `publish --delta-from` writes and once
// with whole bundles (the same version published without patches) on the same server:
//   (a) one 4 KiB script changed in a 10 MiB bundle of 100 entries,
//   (b) one 512 KiB texture changed among 20,
//   (c) every entry of (a) changed.
// Counters: bytes the server sent for the update (nginx's log) and the budget each case must stay
// within (twice the changed entries' compressed size plus 8 KiB; for (c) the whole update plus the
// version file's growth). Also the patch of (a) applied against the whole bundle downloaded at
// 10 MB/s, and the publish time of a 100 MiB game with patches from 3 earlier versions against
// the same publish without them.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "RemoteSteps.h"
#include "bundle/Tool.h"
#include "config/BrixGameConfig.h"
#include "core/AppConfig.h"
#include "engine/DeltaPatch.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "support/NginxServer.h"
#include "support/TestHttpServer.h"
#include "update/BrixVersionInfo.h"
#include "update/BrixVersionManager.h"

namespace {
namespace fs = std::filesystem;

std::string Random(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (size_t at = 0; at + 8 <= n; at += 8) {
    const uint64_t v = rng();
    std::memcpy(s.data() + at, &v, 8);
  }
  return s;
}

// A script of about `bytes` that compiles, different for each seed.
std::string Script(size_t bytes, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string s;
  for (int i = 0; s.size() < bytes; ++i)
    s += "local value" + std::to_string(i) + " = " + std::to_string(rng() % 100000) + " -- note " +
         std::to_string(rng()) + "\n";
  return s;
}

void Quiet(const std::function<void()>& fn) {
  std::streambuf* old = std::cout.rdbuf();
  std::ostringstream sink;
  std::cout.rdbuf(sink.rdbuf());
  try {
    fn();
  } catch (...) {
    std::cout.rdbuf(old);
    throw;
  }
  std::cout.rdbuf(old);
}

// Writes a content source folder: one bundle "game" holding `files` (relative path → bytes).
void WriteSource(const std::string& src, const std::string& version,
                 const std::map<std::string, std::string>& files) {
  fs::remove_all(src);
  engine::WriteFileAtomic(
      src + "/content.json",
      R"({"version": ")" + version +
          R"(", "asset_date": "2027-01-01", "bundles": [{"name": "game", "assets": ["Game/**"]}]})");
  for (const auto& [name, bytes] : files) engine::WriteFileAtomic(src + "/Game/" + name, bytes);
}

uint64_t CompressedSize(const std::string& bundle, const std::string& entry) {
  int err = 0;
  zip_t* z = zip_open(bundle.c_str(), ZIP_RDONLY, &err);
  if (!z) return 0;
  zip_stat_t st;
  const uint64_t size = zip_stat(z, entry.c_str(), 0, &st) == 0 ? st.comp_size : 0;
  zip_close(z);
  return size;
}

// Bytes nginx sent for the requests logged after `offset` of its access log.
uint64_t BytesSent(const std::string& log, size_t offset) {
  uint64_t sum = 0;
  std::istringstream lines(log.substr(offset));
  for (std::string line; std::getline(lines, line);) {
    // ... "GET /x HTTP/1.1" 200 12345 "-" "agent"
    const size_t request = line.find("\" ");
    if (request == std::string::npos) continue;
    std::istringstream rest(line.substr(request + 2));
    int status = 0;
    uint64_t bytes = 0;
    rest >> status >> bytes;
    sum += bytes;
  }
  return sum;
}

struct Case {
  std::string name;
  std::string installed;  // the data folder's Bundles of the earlier version
  uint64_t budget = 0;    // set once the whole update's bytes are known for (c)
  uint64_t changedCompressed = 0;
  std::string patch, base;  // the patch of the bundle "game" and its base, for the apply row
  uint64_t bundleSize = 0;
};

struct Server {
  std::string root, cdn;
  std::unique_ptr<testsupport::NginxServer> nginx;
  std::map<std::string, Case> cases;

  Server() {
    root = (fs::temp_directory_path() / ("brix-bench-delta-" + std::to_string(::getpid()))).string();
    cdn = root + "/cdn";
    // (a) and (c): 99 entries of 105 KiB incompressible bytes and one 4 KiB script.
    std::map<std::string, std::string> a;
    for (int i = 0; i < 99; ++i) a["Data/e" + std::to_string(i) + ".bytes"] = Random(105u << 10, 100 + i);
    a["Scripts/rules.lua"] = Script(4096, 1);
    std::map<std::string, std::string> aNext = a;
    aNext["Scripts/rules.lua"] = Script(4096, 2);
    std::map<std::string, std::string> cNext;
    for (int i = 0; i < 99; ++i) cNext["Data/e" + std::to_string(i) + ".bytes"] = Random(105u << 10, 500 + i);
    cNext["Scripts/rules.lua"] = Script(4096, 3);
    // (b): 20 textures of 512 KiB.
    std::map<std::string, std::string> b;
    for (int i = 0; i < 20; ++i) b["Textures/t" + std::to_string(i) + ".bytes"] = Random(512u << 10, 900 + i);
    std::map<std::string, std::string> bNext = b;
    bNext["Textures/t7.bytes"] = Random(512u << 10, 999);

    Prepare("a", a, aNext, {"Game/Scripts/rules.lua"});
    Prepare("b", b, bNext, {"Game/Textures/t7.bytes"});
    Prepare("c", a, cNext, {});
    nginx = std::make_unique<testsupport::NginxServer>(cdn);
  }
  ~Server() {
    nginx.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void Prepare(const std::string& name, const std::map<std::string, std::string>& before,
               const std::map<std::string, std::string>& after, const std::vector<std::string>& changed) {
    Case c;
    c.name = name;
    const std::string dir = root + "/" + name;
    Quiet([&] {
      WriteSource(dir + "/src", "1.0.0", before);
      brixtool::Build({dir + "/src", dir + "/v1"});
      WriteSource(dir + "/src", "1.0.1", after);
      brixtool::Build({dir + "/src", dir + "/v2"});
      for (const std::string& game : {"D" + name, "W" + name}) {
        brixtool::Publish({dir + "/v1", cdn, "--game", game});
        brixtool::Publish({dir + "/v2", cdn, "--game", game, "--delta-from", game[0] == 'D' ? "3" : "0"});
      }
    });
    c.installed = dir + "/v1/data/Bundles";
    for (const auto& entry : changed)
      c.changedCompressed += CompressedSize(dir + "/v2/data/Bundles/game", entry);
    c.budget = 2 * c.changedCompressed + (8u << 10);
    c.base = dir + "/v1/data/Bundles/game";
    c.bundleSize = fs::file_size(dir + "/v2/data/Bundles/game");
    const std::string patches = cdn + "/D" + name + "/Android/Versions/1.0.1/Patches";
    if (fs::exists(patches))
      for (const auto& e : fs::recursive_directory_iterator(patches))
        if (e.is_regular_file()) c.patch = e.path().string();
    cases[name] = c;
  }
};

Server& server() {
  static Server s;
  return s;
}

using benchupdate::Seconds;

// One update of `game` from the earlier version installed in a fresh data folder.
void Update(benchmark::State& state, const std::string& game, const Case& c) {
  Server& s = server();
  uint64_t sent = 0;
  for (auto _ : state) {
    engine::TestApp app;
    benchupdate::ConfigurePlayer(app, game, s.nginx->Url(""));
    fs::copy(c.installed, app.dataPath() + "/Bundles", fs::copy_options::recursive);
    auto* vm = brix::BrixVersionManager::Inst();
    vm->currVersionInfo = vm->LoadVersionInfo(brix::BrixVersionManager::VERSION_FILE_PATH);
    const size_t offset = s.nginx->AccessLog().size();
    double secs = 0;
    if (!benchupdate::RunRemoteSteps(app, game, secs)) state.SkipWithError("the update did not finish");
    state.SetIterationTime(secs);
    sent = BytesSent(s.nginx->AccessLog(), offset);
  }
  state.counters["sent_bytes"] = static_cast<double>(sent);
  state.counters["budget_bytes"] = static_cast<double>(c.budget);
}

void BM_DeltaUpdate(benchmark::State& state, const char* name) {
  Case c = server().cases.at(name);
  if (c.name == "c")  // the whole update (version file and bundle) plus the version file's growth
    c.budget = c.bundleSize + fs::file_size(server().cdn + "/Dc/Android/version.json");
  Update(state, std::string("D") + name, c);
}
void BM_WholeUpdate(benchmark::State& state, const char* name) {
  Update(state, std::string("W") + name, server().cases.at(name));
}
BENCHMARK_CAPTURE(BM_DeltaUpdate, a, "a")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeUpdate, a, "a")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DeltaUpdate, b, "b")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeUpdate, b, "b")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DeltaUpdate, c, "c")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WholeUpdate, c, "c")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Applying the patch of (a) to the installed bundle, against fetching the whole bundle at 10 MB/s.
void BM_ApplyPatch(benchmark::State& state) {
  const Case& c = server().cases.at("a");
  const std::string out = server().root + "/applied";
  for (auto _ : state) {
    const double secs = Seconds([&] { engine::ApplyDeltaPatch(c.base, c.patch, out, c.bundleSize); });
    state.SetIterationTime(secs);
  }
}
BENCHMARK(BM_ApplyPatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WholeBundleAt10MBps(benchmark::State& state) {
  const Case& c = server().cases.at("a");
  for (auto _ : state) state.SetIterationTime(static_cast<double>(c.bundleSize) / 10e6);
}
BENCHMARK(BM_WholeBundleAt10MBps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A 100 MiB game (10 bundles of 100 entries of 100 KiB) with three earlier versions published,
// each changing one script per bundle: the fourth published with patches from all three, and
// without.
struct Game {
  std::string root, v4;
  Game() {
    root = server().root + "/game";
    std::map<std::string, std::string> files;
    std::string bundles;
    for (int b = 0; b < 10; ++b) {
      for (int e = 0; e < 99; ++e)
        files["B" + std::to_string(b) + "/e" + std::to_string(e) + ".bytes"] =
            Random(100u << 10, b * 1000 + e);
      files["B" + std::to_string(b) + "/rules.lua"] = Script(4096, b);
      bundles += std::string(b ? "," : "") + R"({"name": "b)" + std::to_string(b) +
                 R"(", "assets": ["Game/B)" + std::to_string(b) + R"(/**"]})";
    }
    Quiet([&] {
      for (int v = 1; v <= 4; ++v) {
        const std::string version = "1.0." + std::to_string(v);
        for (int b = 0; b < 10; ++b)
          files["B" + std::to_string(b) + "/rules.lua"] = Script(4096, v * 100 + b);
        fs::remove_all(root + "/src");
        engine::WriteFileAtomic(
            root + "/src/content.json",
            R"({"version": ")" + version + R"(", "asset_date": "2027-01-01", "bundles": [)" + bundles + "]}");
        for (const auto& [name, bytes] : files) engine::WriteFileAtomic(root + "/src/Game/" + name, bytes);
        const std::string out = root + "/v" + std::to_string(v);
        brixtool::Build({root + "/src", out});
        if (v < 4) brixtool::Publish({out, root + "/cdn", "--game", "G", "--delta-from", "0"});
        v4 = out;
      }
    });
  }
};

void Publish(benchmark::State& state, const char* deltaFrom) {
  static Game game;
  for (auto _ : state) {
    const double secs = Seconds([&] {
      Quiet([&] {
        brixtool::Publish({game.v4, game.root + "/cdn", "--game", "G", "--delta-from", deltaFrom});
      });
    });
    state.SetIterationTime(secs);
  }
}
void BM_PublishWithThreeEarlier(benchmark::State& state) { Publish(state, "3"); }
void BM_PublishWithoutPatches(benchmark::State& state) { Publish(state, "0"); }
BENCHMARK(BM_PublishWithThreeEarlier)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PublishWithoutPatches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  engine::Log::SetConsole(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
