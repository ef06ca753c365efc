// Loading small text assets: 1 000 of them from 10 and from 1 000 bundles through the bundle
// loader (cold: the manager's Init, which reads the bundle index and the manifest, inside the
// clock, then every bundle opened and every asset read) against the same bytes from plain files
// with open, read and close, and a cached load. Both sides read warm files and end with each
// asset's bytes in a string of their own, as a text asset holds them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bundle/Tool.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TestApp.h"
#include "engine/assets/TextAsset.h"
#include "resources/BrixReleaseBundleManager.h"
#include "resources/BrixResMgr.h"

namespace {

constexpr int kAssets = 1000;

struct Content {
  engine::TestApp app;
  int kBundles;
  std::vector<std::string> paths;  // asset paths
  std::vector<std::string> files;  // the same bytes as plain files

  explicit Content(int count) : kBundles(count) {
    engine::Log::SetConsole(false);
    const std::string bundles = app.dataPath() + "/Bundles/";
    std::string index, manifest = R"({"bundles": {)";
    std::vector<std::vector<brixtool::BundleAsset>> perBundle(kBundles);
    for (int i = 0; i < kAssets; ++i) {
      std::string path = "Texts/Group" + std::to_string(i % kBundles) + "/Item" + std::to_string(i);
      std::string bytes =
          "{\"id\": " + std::to_string(i) + ", \"text\": \"" + std::string(60 + i % 80, 'a' + i % 26) + "\"}";
      perBundle[i % kBundles].emplace_back(path, path + ".json", engine::AssetKind::TextAsset, bytes);
      index += path + ":b" + std::to_string(i % kBundles) + "\n";
      files.push_back(app.root() + "/plain/" + path + ".json");
      engine::WriteFileAtomic(files.back(), bytes);
      paths.push_back(path);
    }
    // Written as `brix-bundle build` writes them, so what the tool changes is measured.
    for (int b = 0; b < kBundles; ++b) {
      brixtool::WriteBundle(bundles + "b" + std::to_string(b), "b" + std::to_string(b), {}, perBundle[b], {});
      manifest += std::string(b ? ", " : "") + "\"b" + std::to_string(b) + "\": []";
    }
    brixtool::WriteBundle(bundles + "Android", "Android", {},
                          {{"BundleManifest", "BundleManifest.manifest.json",
                            engine::AssetKind::BundleManifest, manifest + "}}"}},
                          {});
    brixtool::WriteBundle(bundles + "bundleindex", "bundleindex", {},
                          {{"bundleindex", "bundleindex.txt", engine::AssetKind::TextAsset, index}}, {});
  }
};

// One content at a time: each holds the app.
Content& content(int bundles = 10) {
  // Kept across calls because the benchmark library may enter a function several times while it
  // settles the iteration count. A returned reference is valid only until a call with another
  // count.
  static std::unique_ptr<Content> c;
  if (!c || c->kBundles != bundles) {
    // The manager outlives the content, so it is cleared while the app and files it was set up on
    // still exist.
    if (c && brix::BrixResMgr::Inst()->IsInited()) brix::BrixResMgr::Inst()->ClearAll();
    // Without this, make_unique would construct the new content, and its app, before the
    // assignment destroyed the old one.
    c.reset();
    c = std::make_unique<Content>(bundles);
  }
  return *c;
}

void BM_ColdFromBundles(benchmark::State& state) {
  auto& c = content(int(state.range(0)));
  auto* mgr = brix::BrixResMgr::Inst();
  auto& agent = mgr->agent();
  for (auto _ : state) {
    state.PauseTiming();
    if (mgr->IsInited()) mgr->ClearAll();
    state.ResumeTiming();
    mgr->Init(false);
    for (const auto& p : c.paths) benchmark::DoNotOptimize(agent.LoadAsset<engine::TextAsset>(p).get());
  }
  state.SetItemsProcessed(state.iterations() * kAssets);
}

// The least a program can do: open, size, read into a string, close.
std::string RawRead(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    bytes.resize(size_t(st.st_size));
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) bytes.clear();
  }
  ::close(fd);
  return bytes;
}

void BM_PlainFiles(benchmark::State& state) {
  auto& c = content(int(state.range(0)));
  for (auto _ : state)
    for (const auto& f : c.files) benchmark::DoNotOptimize(RawRead(f));
  state.SetItemsProcessed(state.iterations() * kAssets);
}
// Each pair in turn, so each content is made once.
BENCHMARK(BM_ColdFromBundles)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFiles)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdFromBundles)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFiles)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CachedLoadAsset(benchmark::State& state) {
  auto& c = content();
  auto* mgr = brix::BrixResMgr::Inst();
  if (!mgr->IsInited()) mgr->Init(false);
  auto& agent = mgr->agent();
  const std::string& path = c.paths[123];
  // The first load is done here, so the loop times only repeated loads of one path.
  agent.LoadAsset<engine::TextAsset>(path);
  for (auto _ : state) benchmark::DoNotOptimize(agent.LoadAsset<engine::TextAsset>(path).get());
}
BENCHMARK(BM_CachedLoadAsset);

// The same through BrixResMgr, which also writes its info line per load.
void BM_CachedLoadAssetWithInfoLine(benchmark::State& state) {
  auto& c = content();
  auto* mgr = brix::BrixResMgr::Inst();
  if (!mgr->IsInited()) mgr->Init(false);
  const std::string& path = c.paths[123];
  // Again an untimed first load, this time through the manager instead of its agent.
  mgr->LoadAsset<engine::TextAsset>(path);
  for (auto _ : state) benchmark::DoNotOptimize(mgr->LoadAsset<engine::TextAsset>(path).get());
}
BENCHMARK(BM_CachedLoadAssetWithInfoLine);

}  // namespace

BENCHMARK_MAIN();
