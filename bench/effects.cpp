// The visual effects' frame cost: one shatter play of 12 x 12 pieces while it flies, and the
// icon animator on 1 000 idling icons against as many empty behaviours in the same frame loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/SceneObject.h"
#include "engine/TestApp.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiObject.h"
#include "support/MediaFixtures.h"
#include "ui/IconAnimator.h"
#include "ui/ShatterImage.h"

namespace {
constexpr int kIcons = 1000;

struct Empty : engine::Behaviour {
 protected:
  void OnFrame() override {}
};

void PerIcon(benchmark::State& state) {
  state.counters["ns_per_icon"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kIcons,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A frame of the flight: the play is restarted whenever it ends, outside the timing.
// A 400 x 400 picture of a 256 x 256 texture with a 12 x 12 shatter on it.
brix::ShatterImage* Picture(std::shared_ptr<engine::Sprite>& sprite) {
  engine::SceneObject* o = engine::SceneObject::Create("Picture");
  engine::EnsureLayoutRect(o)->SetSizeDelta({400, 400});
  sprite = std::make_shared<engine::Sprite>(testsupport::HeaderOnlyTexture(256, 256));
  o->AddComponent<engine::Image>()->sprite = engine::Ref<engine::Sprite>(sprite);
  auto* fx = o->AddComponent<brix::ShatterImage>();
  fx->rows = fx->cols = 12;
  return fx;
}

void BM_ShatterFrame12x12(benchmark::State& state) {
  engine::TestApp app;
  std::shared_ptr<engine::Sprite> sprite;
  brix::ShatterImage* fx = Picture(sprite);
  fx->randomSeed = 5;
  fx->duration = 1e6f;  // flies for the whole measurement
  fx->LuaPlayShatter();
  app.Step();
  for (auto _ : state) app.Step();
  state.counters["pieces"] = static_cast<double>(fx->pieces.size());
}
BENCHMARK(BM_ShatterFrame12x12);

// Making the 144 pieces and their sprites, and destroying them at the end of a play.
void BM_ShatterPlay12x12(benchmark::State& state) {
  engine::TestApp app;
  std::shared_ptr<engine::Sprite> sprite;
  brix::ShatterImage* fx = Picture(sprite);
  for (auto _ : state) {
    fx->LuaPlayShatter();
    app.StepSeconds(0.4);  // the default play lasts 0.35 s
  }
}
BENCHMARK(BM_ShatterPlay12x12)->Unit(benchmark::kMicrosecond);

void BM_IdleIcons1k(benchmark::State& state) {
  engine::TestApp app;
  for (int i = 0; i < kIcons; ++i) {
    engine::SceneObject* o = engine::SceneObject::Create("Icon");
    engine::EnsureLayoutRect(o);
    o->AddComponent<brix::IconAnimator>()->playWhenEnabled = false;
  }
  app.Step();
  for (auto _ : state) app.Step();
  PerIcon(state);
}
BENCHMARK(BM_IdleIcons1k);

void BM_EmptyBehaviours1k(benchmark::State& state) {
  engine::TestApp app;
  for (int i = 0; i < kIcons; ++i) {
    engine::SceneObject* o = engine::SceneObject::Create("Icon");
    engine::EnsureLayoutRect(o);
    o->AddComponent<Empty>();
  }
  app.Step();
  for (auto _ : state) app.Step();
  PerIcon(state);
}
BENCHMARK(BM_EmptyBehaviours1k);

}  // namespace

BENCHMARK_MAIN();
