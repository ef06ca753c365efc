/*
 * Finds a graphic's canvas and its drawn colour by walking up the scene tree on each call. Nothing
 * is cached, so a re-parented object or a changed group takes effect at the next call.
 */
#include "engine/ui/Graphic.h"

#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiObject.h"

namespace engine {

void Graphic::OnCreate() { EnsureLayoutRect(sceneObject()); }

Canvas* Graphic::canvas() const {
  for (SceneObject* o = sceneObject(); o; o = o->parent())
    for (Canvas* c : o->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

LayoutRect* Graphic::rectTransform() const { return LayoutRectOf(this); }

Color Graphic::DrawColor() const {
  Color c = color;
  c.a *= CanvasGroup::EffectiveAlpha(sceneObject());
  return c;
}

}  // namespace engine
