#pragma once
// Something a canvas draws: a colour, an optional material, and whether pointers hit it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Canvas;
class LayoutRect;
class Material;

class Graphic : public Behaviour {
 public:
  std::string TypeName() const override { return "Graphic"; }

  Color color = Color::White();
  Ref<Material> material;     // none: the default UI material
  bool raycastTarget = true;  // receives pointers

  // The nearest enabled canvas at or above this object, or nullptr.
  Canvas* canvas() const;
  LayoutRect* rectTransform() const;
  // The colour as drawn: with the alpha of the canvas groups above.
  Color DrawColor() const;
  // Whether a point inside the rectangle (in local units) counts as a hit; kinds with holes refine it.
  virtual bool HitsLocalPoint(Vector2) const { return true; }

 protected:
  void OnCreate() override;
};

}  // namespace engine
