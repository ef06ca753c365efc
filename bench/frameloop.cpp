// The frame loop's cost per behaviour against a plain loop of virtual calls, and the event
// manager's cost per delivered event.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/BrixEventManager.h"
#include "engine/TestApp.h"

namespace {

// The override does nothing, so the time measured is what the engine spends on reaching a
// behaviour, not work done inside one.
struct Empty : engine::Behaviour {
 protected:
  void OnFrame() override {}
};

struct Plain {
  // Deleting through unique_ptr<Plain> needs the virtual destructor, since the objects are PlainA
  // or PlainB.
  virtual ~Plain() = default;
  virtual void Tick() {}
};
// Two kinds, so the compiler cannot turn the calls into direct ones.
struct PlainA : Plain {
  // An empty body could be dropped; noinline and the memory clobber keep a real call with a side
  // effect the compiler must respect.
  __attribute__((noinline)) void Tick() override { benchmark::ClobberMemory(); }
};
struct PlainB : Plain {
  __attribute__((noinline)) void Tick() override { benchmark::ClobberMemory(); }
};

// 1 000, 10 000 and 100 000 behaviours: the last no longer fits the caches.
void BM_FrameLoop(benchmark::State& state) {
  const int kCount = int(state.range(0));
  engine::TestApp app;
  for (int i = 0; i < kCount; ++i) engine::SceneObject::Create("B")->AddComponent<Empty>();
  app.Step();  // first frames
  for (auto _ : state) app.Step();
  state.SetItemsProcessed(state.iterations() * kCount);
  // kIsRate divides the count by the measured time and kInvert turns that into time per item: 1
  // 000 000 calls in 0.005 s give 5e-9 s, shown as 5n.
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PlainVirtualLoop(benchmark::State& state) {
  const int kCount = int(state.range(0));
  std::vector<std::unique_ptr<Plain>> objs;
  for (int i = 0; i < kCount; ++i) {
    // Odd indexes get PlainA and even ones PlainB, so the call target changes from one element to
    // the next.
    if (i % 2)
      objs.push_back(std::make_unique<PlainA>());
    else
      objs.push_back(std::make_unique<PlainB>());
  }
  for (auto _ : state)
    for (auto& o : objs) o->Tick();
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000);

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
