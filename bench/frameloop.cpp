// The frame loop's cost per behaviour against a plain loop of virtual calls, the cost of
// destroying objects, and the event manager's cost per delivered event.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "core/BrixEventManager.h"
#include "engine/TestApp.h"

namespace {

// Two kinds on each side, created alternately, so neither loop can turn its calls into direct
// ones and both see the same pattern of call targets.
struct EmptyA : engine::Behaviour {
 protected:
  void OnFrame() override {}
};
struct EmptyB : engine::Behaviour {
 protected:
  void OnFrame() override {}
};

// The plain loop's objects hold as many bytes as a behaviour and sit side by side in the order
// they were made, as in an array: the best layout an ordinary program gives objects made
// together. The frame loop is then charged for what it adds (its lists, checks, indirections and
// the spread of its objects in memory), not for the plain objects being smaller, nor for heap
// block headers that a plain loop would pay and the engine need not.
struct Plain {
  virtual ~Plain() = default;
  virtual void Tick() = 0;
  std::byte state[sizeof(EmptyA) - sizeof(void*)];
};
static_assert(sizeof(Plain) == sizeof(EmptyA));
struct PlainA : Plain {
  __attribute__((noinline)) void Tick() override { benchmark::ClobberMemory(); }
};
struct PlainB : Plain {
  __attribute__((noinline)) void Tick() override { benchmark::ClobberMemory(); }
};

void PerItem(benchmark::State& state, const char* name, int count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 1 000 to 1 000 000 behaviours: the last two no longer fit the caches.
void BM_FrameLoop(benchmark::State& state) {
  const int kCount = int(state.range(0));
  engine::TestApp app;
  for (int i = 0; i < kCount; ++i) {
    auto* o = engine::SceneObject::Create("B");
    if (i % 2)
      o->AddComponent<EmptyA>();
    else
      o->AddComponent<EmptyB>();
  }
  app.Step();  // first frames
  for (auto _ : state) app.Step();
  PerItem(state, "ns_per_behaviour", kCount);
}
BENCHMARK(BM_FrameLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_PlainVirtualLoop(benchmark::State& state) {
  const int kCount = int(state.range(0));
  struct alignas(Plain) Slot {
    std::byte bytes[sizeof(Plain)];
  };
  std::vector<Slot> slots(static_cast<size_t>(kCount));
  std::vector<Plain*> objs;
  for (auto& s : slots) {
    if (objs.size() % 2)
      objs.push_back(new (&s) PlainA);
    else
      objs.push_back(new (&s) PlainB);
  }
  for (auto _ : state)
    for (Plain* o : objs) o->Tick();
  for (Plain* o : objs) o->~Plain();
  PerItem(state, "ns_per_behaviour", kCount);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

// Destroying objects of one behaviour each at the end of a frame, in the order they were made:
// the hooks, the removal from the scene and the release of the memory. The cost per object
// should not grow with the count.
void BM_DestroyObjects(benchmark::State& state) {
  const int kCount = int(state.range(0));
  engine::TestApp app;
  std::vector<engine::SceneObject*> objs;
  for (auto _ : state) {
    state.PauseTiming();
    objs.clear();
    for (int i = 0; i < kCount; ++i) {
      objs.push_back(engine::SceneObject::Create("B"));
      objs.back()->AddComponent<EmptyA>();
    }
    app.Step();
    state.ResumeTiming();
    for (auto* o : objs) app.Destroy(o);
    app.Step();
  }
  PerItem(state, "ns_per_object", kCount);
}
BENCHMARK(BM_DestroyObjects)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct Sink {
  int64_t sum = 0;
  // The cast is unchecked: this handler may only be registered for an event whose sender passes a
  // BrixIntEventParam, as the loop below does.
  void Handle(int32_t, brix::BrixEventParam* p) { sum += static_cast<brix::BrixIntEventParam*>(p)->value; }
};

void BM_EventDelivery(benchmark::State& state) {
  engine::TestApp app;
  auto* em = brix::BrixEventManager::Inst();
  Sink sink;
  em->RegisterEvent(brix::EventID::Event_OnActionStart, brix::BrixEventCallback(&sink, &Sink::Handle));
  // One parameter object is shared by all the sends, so its allocation stays out of the timing.
  auto param = std::make_shared<brix::BrixIntEventParam>(1);
  constexpr int kPerFrame = 1000;
  for (auto _ : state) {
    // One Step follows 1 000 sends, so ns_per_event includes a thousandth of a frame's cost.
    for (int i = 0; i < kPerFrame; ++i) em->SendEvent(brix::EventID::Event_OnActionStart, param);
    app.Step();
  }
  benchmark::DoNotOptimize(sink.sum);
  state.counters["ns_per_event"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPerFrame,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventDelivery);
}  // namespace

BENCHMARK_MAIN();
