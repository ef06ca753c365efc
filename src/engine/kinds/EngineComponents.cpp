// The engine's own component kinds, by the folder that owns them: the top of the engine's order,
// the one place that knows every folder's registrar.
#include "engine/ComponentRegistry.h"
#include "engine/Transform.h"
#include "engine/animation/AnimationRegistration.h"
#include "engine/audio/AudioRegistration.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/UiRegistration.h"

namespace engine {
namespace {

void RegisterTransformComponent() {
  ComponentRegistry::Register<Transform>("Transform")
      .ObjectKey("transform")
      .Field("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Field("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .FieldDocs({{"localPosition", "Position relative to the parent."},
                  {"localScale", "Scale of the object and its children."}})
      .Doc("Position and scale of a scene object outside the UI, relative to its parent.");
}

}  // namespace

std::span<void (*const)()> EngineComponentRegistrars() {
  static void (*const kRegistrars[])() = {&RegisterTransformComponent, &RegisterUiComponents,
                                          &RegisterRenderComponents, &RegisterAudioComponents,
                                          &RegisterAnimationComponents};
  return kRegistrars;
}

}  // namespace engine
