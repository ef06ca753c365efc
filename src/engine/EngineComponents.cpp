// The engine's own component kinds, by the folder that owns them.
#include "engine/ComponentRegistry.h"
#include "engine/Transform.h"
#include "engine/ui/UiRegistration.h"

namespace engine {
namespace {

void RegisterTransformComponent() {
  ComponentRegistry::Register<Transform>("Transform")
      .ObjectKey("transform")
      .Field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Field("localScale", &Transform::localScale, &Transform::SetLocalScale);
}

}  // namespace

std::span<void (*const)()> EngineComponentRegistrars() {
  static void (*const kRegistrars[])() = {&RegisterTransformComponent, &RegisterUiComponents};
  return kRegistrars;
}

}  // namespace engine
