/*
 * Builds the loading overlay from its template and switches its canvas on and off. Setup fills
 * both references only after the copy succeeds; otherwise showing and hiding just log an error.
 */
#include "resources/CSLoading.h"

#include <exception>

#include "engine/Log.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Resources.h"

namespace brix {

void CSLoading::InitOnCreate() {
  auto tmpl = engine::Resources::Load<engine::ObjectTemplate>(kTemplateName);
  if (!tmpl) {
    engine::Log::ErrorF(
        "The loading overlay's object template \"{0}\" is missing from the built-in resources",
        kTemplateName);
    return;
  }
  engine::SceneObject* copy = nullptr;
  try {
    copy = tmpl->Instantiate(sceneObject());
  } catch (const std::exception& e) {
    // A broken overlay must not stop the start-up: it is left out, as if it were missing.
    engine::Log::ErrorF("The loading overlay \"{0}\" cannot be built: {1}", kTemplateName, e.what());
    return;
  }
  // Stored only once Instantiate has returned, so a failed build leaves both references empty.
  loadingObj = engine::Ref<engine::SceneObject>(copy);
  copy->transform()->SetLocalScale({1, 1, 1});
  loadingCanvas = engine::Ref<engine::Canvas>(copy->GetComponent<engine::Canvas>());
}

void CSLoading::ShowLoading() { SwitchCanvas(true); }
void CSLoading::HideLoading() { SwitchCanvas(false); }

void CSLoading::SwitchCanvas(bool on) {
  // Empty when setup stopped early or the overlay's root has no canvas.
  if (engine::Canvas* c = loadingCanvas.get()) {
    c->SetEnabled(on);
    return;
  }
  engine::Log::Error("Loading canvas is not initialized!");
}

}  // namespace brix
