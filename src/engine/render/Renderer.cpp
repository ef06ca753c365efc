/*
 * Keeps the running app's renderer and its frame count together in one app-local step, which draws
 * in the render phase. Without such a step, Install does nothing, Current gives null and
 * framesDrawn gives 0.
 */
#include "engine/render/Renderer.h"

#include "engine/App.h"
#include "engine/AppLocal.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
struct RenderStep {
  std::unique_ptr<Renderer> renderer = std::make_unique<HeadlessRenderer>();
  long frames = 0;
  void Install(App& app, const std::shared_ptr<RenderStep>& self) {
    Canvas::EnsurePass();
    // The hook holds a shared pointer, so the step lives as long as the hook does.
    app.AddPhaseHook(FramePhase::Render, [self] {
      self->renderer->Render();
      ++self->frames;
    });
  }
};
}  // namespace

void Renderer::Install(std::unique_ptr<Renderer> r) {
  RenderStep* step = AppLocal<RenderStep>::Get();
  if (!step) return;
  step->renderer = r ? std::move(r) : std::make_unique<HeadlessRenderer>();
  step->frames = 0;
}

Renderer* Renderer::Current() {
  RenderStep* step = AppLocal<RenderStep>::Get();
  return step ? step->renderer.get() : nullptr;
}

long Renderer::framesDrawn() {
  RenderStep* step = AppLocal<RenderStep>::Peek();
  return step ? step->frames : 0;
}

}  // namespace engine
