/*
 * Describes the camera and the sprite renderer to the engine's behaviour registration, so that
 * both kinds are known by name and kind id. Each chained call pairs a field name with a member
 * pointer, and the final Doc call adds a summary and notes on chosen fields. The names are plain
 * strings, so renaming a member in C++ leaves its registered name unchanged.
 */
#include "engine/render/RenderRegistration.h"

#include "engine/BehaviourRegistration.h"
#include "engine/Camera.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

void RegisterRenderComponents() {
  RegisterBehaviour<Camera>("Camera")
      .KindId(33)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("depth", &Camera::depth)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Doc("A camera: what world-space canvases and sprites are seen through.",
           {{"fieldOfView", "Vertical view angle in degrees (perspective)."},
            {"depth", "Cameras with a higher depth draw later, on top."}});
  RegisterBehaviour<SpriteRenderer>("SpriteRenderer")
      .KindId(27)
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("material", &SpriteRenderer::material)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Doc("A sprite drawn in the world.", {{"material", "A material drawing it differently, or null."}});
}

}  // namespace engine
