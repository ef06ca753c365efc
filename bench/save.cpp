// The save store against the same bytes written and read in the clear: Save of one key into a
// store of 1 000 keys and Load of one key, versus the atomic write and the read of the store's
// plaintext with no encryption. The key derivation happens once, before the timed loops, as it
// does once per file in a run. Each pair runs twice: in the test's data folder on disk (both
// sides end in fsync) and in a folder on a memory-backed file system (/dev/shm, where fsync
// costs nothing), which shows the store's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Files.h"
#include "engine/TestApp.h"
#include "save/BrixLocalSave.h"
#include "save/SaveFileStore.h"

namespace {
namespace fs = std::filesystem;

struct Fixture {
  engine::TestApp app;
  brix::SaveSettings settings{"bench-password"};
  std::string memoryFolder = MakeMemoryFolder();
  std::string store = app.dataPath() + "/store";
  std::string plainPath = app.dataPath() + "/plain";
  std::string memoryStore = memoryFolder + "/store";
  std::string memoryPlainPath = memoryFolder + "/plain";
  std::string plain;

  static std::string MakeMemoryFolder() {
    std::string dir =
        (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) +
        "/brix-bench-save-XXXXXX";
    if (!::mkdtemp(dir.data())) throw std::runtime_error("cannot make a folder in /dev/shm");
    return dir;
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(memoryFolder, ec);
  }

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
    fs::copy_file(store, memoryStore);
    engine::WriteFileAtomic(memoryPlainPath, plain);
  }
};

std::unique_ptr<Fixture> gFixture;

Fixture& F() {
  if (!gFixture) gFixture = std::make_unique<Fixture>();
  return *gFixture;
}

void StoreSaveOneKey(benchmark::State& state, const std::string& store) {
  Fixture& f = F();
  int n = 0;
  for (auto _ : state)
    brix::SaveFileStore::Save<std::string>("key-500", "changed " + std::to_string(n++), store, &f.settings);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void PlainWrite(benchmark::State& state, const std::string& path) {
  Fixture& f = F();
  for (auto _ : state) engine::WriteFileAtomic(path, f.plain);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void StoreLoadOneKey(benchmark::State& state, const std::string& store) {
  Fixture& f = F();
  for (auto _ : state)
    benchmark::DoNotOptimize(brix::SaveFileStore::Load<std::string>("key-500", store, &f.settings));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void PlainRead(benchmark::State& state, const std::string& path) {
  Fixture& f = F();
  for (auto _ : state) benchmark::DoNotOptimize(engine::ReadFileText(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.plain.size()));
}

void BM_StoreSaveOneKey(benchmark::State& s) { StoreSaveOneKey(s, F().store); }
void BM_PlainWrite(benchmark::State& s) { PlainWrite(s, F().plainPath); }
void BM_StoreLoadOneKey(benchmark::State& s) { StoreLoadOneKey(s, F().store); }
void BM_PlainRead(benchmark::State& s) { PlainRead(s, F().plainPath); }
void BM_StoreSaveOneKeyInMemory(benchmark::State& s) { StoreSaveOneKey(s, F().memoryStore); }
void BM_PlainWriteInMemory(benchmark::State& s) { PlainWrite(s, F().memoryPlainPath); }
void BM_StoreLoadOneKeyInMemory(benchmark::State& s) { StoreLoadOneKey(s, F().memoryStore); }
void BM_PlainReadInMemory(benchmark::State& s) { PlainRead(s, F().memoryPlainPath); }

// Save of one key into stores of 10 and of 100 000 keys: a save appends one record, so its cost
// must not grow with the store (the records are folded into a new file once they outgrow it,
// a cost spread over as many saves as the file holds). The stores are filled in memory and
// copied to the disk; a first save outside the clock lets the store learn each file.
struct SizedStores {
  std::string memoryFolder = Fixture::MakeMemoryFolder();
  std::string diskFolder = F().app.dataPath() + "/sized";
  ~SizedStores() {
    std::error_code ec;
    fs::remove_all(memoryFolder, ec);
  }
  std::string Path(int64_t keys, bool disk) {
    const std::string name = "/store-" + std::to_string(keys);
    const std::string memory = memoryFolder + name;
    if (!fs::exists(memory)) {
      for (int64_t i = 0; i < keys; ++i)
        brix::SaveFileStore::Save<std::string>("key-" + std::to_string(i),
                                               "value of entry " + std::to_string(i), memory, &F().settings);
      fs::create_directories(diskFolder);
      fs::copy_file(memory, diskFolder + name, fs::copy_options::overwrite_existing);
      engine::SyncFile(diskFolder + name);
    }
    return disk ? diskFolder + name : memory;
  }
};

std::unique_ptr<SizedStores> gSized;

void SaveOneKeyInStoreOf(benchmark::State& state, bool disk) {
  if (!gSized) gSized = std::make_unique<SizedStores>();
  const std::string path = gSized->Path(state.range(0), disk);
  const std::string key = "key-" + std::to_string(state.range(0) / 2);
  brix::SaveFileStore::Save<std::string>(key, "changed", path, &F().settings);
  int n = 0;
  for (auto _ : state)
    brix::SaveFileStore::Save<std::string>(key, "changed " + std::to_string(n++), path, &F().settings);
}

void BM_SaveOneKeyInStoreOf(benchmark::State& s) { SaveOneKeyInStoreOf(s, false); }
void BM_SaveOneKeyInStoreOfOnDisk(benchmark::State& s) { SaveOneKeyInStoreOf(s, true); }

// The frame that first reads a key after BrixLocalSave::Init: the password's stretching starts at
// Init on a thread of its own, so after some frames of start-up (the argument, in ms, spent
// outside the clock) the read finds the key ready; at 0 it waits for all of it.
void BM_FirstKeyedAccessAfterInit(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    state.PauseTiming();
    brix::BrixLocalSave::Init(true, "bench-password", f.store);
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(brix::BrixLocalSave::Load<std::string>("key-500"));
  }
  brix::BrixLocalSave::saveSettings.reset();
}

}  // namespace

BENCHMARK(BM_FirstKeyedAccessAfterInit)->Arg(0)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreSaveOneKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreLoadOneKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreSaveOneKeyInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWriteInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreLoadOneKeyInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReadInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveOneKeyInStoreOf)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveOneKeyInStoreOfOnDisk)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gSized.reset();
  gFixture.reset();  // removes the temporary data folder
  benchmark::Shutdown();
}
