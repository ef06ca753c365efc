#include "ui/GrayscaleController.h"

#include "engine/SceneObject.h"

namespace brix {

void GrayscaleController::OnCreate() {
  image = GetComponent<engine::Image>();
  engine::Image* im = image.get();
  if (!im) return;
  // An image without a material draws with the default one; its copy starts from that.
  engine::Material* shared = im->material.get();
  materialInstance = shared ? shared->Clone() : std::make_shared<engine::Material>();
  im->material = engine::Ref<engine::Material>(materialInstance);
}

void GrayscaleController::SetGrayscale(bool isGrayscale) {
  if (materialInstance) materialInstance->SetFloat("_GrayIntensity", isGrayscale ? 1.0f : 0.0f);
}

}  // namespace brix
