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
      .Field("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .FieldDocs({{"localPosition", "Position relative to the parent."},
                  {"localScale", "Scale of the object and its children."}});
  ComponentRegistry::Document("Transform", "Position and scale of a scene object outside the UI, relative to its parent.");
}

}  // namespace

std::span<void (*const)()> EngineComponentRegistrars() {
  static void (*const kRegistrars[])() = {&RegisterTransformComponent, &RegisterUiComponents};
  return kRegistrars;
}

}  // namespace engine
