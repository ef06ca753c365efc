// The save store against the same bytes written and read in the clear: Save of one key into a
// store of 1 000 keys and Load of one key, versus the atomic write and the read of the store's
// plaintext with no encryption. The key derivation happens once, before the timed loops, as it
// does once per file in a run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/Files.h"
#include "engine/TestApp.h"
#include "save/SaveFileStore.h"

namespace {

struct Fixture {
  engine::TestApp app;
  brix::SaveSettings settings{"bench-password"};
  std::string store = app.dataPath() + "/store";
  std::string plainPath = app.dataPath() + "/plain";
  std::string plain;

  Fixture() {
    // Filling needs no crash safety; the timed writes below use the real atomic write.
    brix::SaveFileStore::SetFileWriter([](const std::string& path, std::string_view bytes) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    });
    for (int i = 0; i < 1000; ++i)
      brix::SaveFileStore::Save<std::string>("key-" + std::to_string(i),
                                             "value of entry " + std::to_string(i), store, &settings);
    brix::SaveFileStore::SetFileWriter(nullptr);
    plain = brix::SaveFileStore::ReadRaw(store, &settings);
    engine::WriteFileAtomic(plainPath, plain);
  }
};

std::unique_ptr<Fixture> gFixture;

Fixture& F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void BM_StoreSaveOneKey(benchmark::State& state) {
  Fixture& f = F();
  int n = 0;
  for (auto _ : state)
    brix::SaveFileStore::Save<std::string>("key-500", "changed " + std::to_string(n++), f.store, &f.settings);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void BM_PlainWrite(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) engine::WriteFileAtomic(f.plainPath, f.plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void BM_StoreLoadOneKey(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state)
    benchmark::DoNotOptimize(brix::SaveFileStore::Load<std::string>("key-500", f.store, &f.settings));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void BM_PlainRead(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(engine::ReadFileText(f.plainPath));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

}  // namespace

BENCHMARK(BM_StoreSaveOneKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreLoadOneKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gFixture.reset();  // removes the temporary data folder
  benchmark::Shutdown();
}
