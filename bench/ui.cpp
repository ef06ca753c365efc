// The virtualised list's cost per frame while it scrolls, for 100, 10 000 and 1 000 000 data
// items in the same viewport: the work follows the window, so the three should cost the same,
// and once the pool is warm a frame should allocate nothing. Every allocation of the program is
// counted by the operator new below; the scrolling benchmarks report allocs_per_frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/TestApp.h"
#include "ui/ListScene.h"

namespace {
std::atomic<long> gAllocations{0};

void* Allocate(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t a) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t align = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kStep = 37;      // content movement per frame
constexpr float kTravel = 6000;  // the content goes up and down over this range, for every size

// A 600 x 1000 viewport of 180 x 200 cells in 3 columns, scrolling back and forth.
struct ScrollingList {
  uitest::ListScene scene{{600, 1000}, {180, 200}};
  float y = 0, dir = 1;
  explicit ScrollingList(int count) {
    scene.list->xSpacing = 20;
    scene.list->ySpacing = 10;
    scene.list->OnFill = [](int index, engine::SceneObject* cell) {
      benchmark::DoNotOptimize(index);
      benchmark::DoNotOptimize(cell);
    };
    scene.list->InitData(count);
  }
  void Move() {
    if (y + dir * kStep > kTravel || y + dir * kStep < 0) dir = -dir;
    y += dir * kStep;
    scene.MoveContent({0, y});
  }
};

void Report(benchmark::State& state, long allocations, const char* name = "allocs_per_frame") {
  state.counters[name] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Whole frames of the engine: the list's per-frame update (more than 10 units moved, so it
// recomputes its window every frame) and everything else a frame does.
void BM_ScrollingListFrame(benchmark::State& state) {
  engine::TestApp app;
  ScrollingList list(static_cast<int>(state.range(0)));
  for (int i = 0; i < 2 * static_cast<int>(kTravel / kStep) + 2; ++i) {  // one full trip warms the pool
    list.Move();
    app.Step();
  }
  long before = gAllocations.load();
  for (auto _ : state) {
    list.Move();
    app.Step();
  }
  Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_ScrollingListFrame)->Arg(100)->Arg(10000)->Arg(1000000);

// The list's own work alone: the same window step a frame runs, without the rest of the frame.
void BM_ScrollingListWindow(benchmark::State& state) {
  engine::TestApp app;
  ScrollingList list(static_cast<int>(state.range(0)));
  for (int i = 0; i < 2 * static_cast<int>(kTravel / kStep) + 2; ++i) {
    list.Move();
    list.scene.list->Refresh();
  }
  long before = gAllocations.load();
  for (auto _ : state) {
    list.Move();
    list.scene.list->Refresh();
  }
  Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_ScrollingListWindow)->Arg(100)->Arg(10000)->Arg(1000000);

// Laying the list out again and showing its first window: no step may walk the data items.
void BM_InitDataAndFirstWindow(benchmark::State& state) {
  engine::TestApp app;
  ScrollingList list(static_cast<int>(state.range(0)));
  list.scene.list->Refresh();
  long before = gAllocations.load();
  for (auto _ : state) {
    list.scene.list->InitData(static_cast<int>(state.range(0)));
    list.scene.list->Refresh();
  }
  Report(state, gAllocations.load() - before, "allocs_per_call");
}
BENCHMARK(BM_InitDataAndFirstWindow)->Arg(100)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
