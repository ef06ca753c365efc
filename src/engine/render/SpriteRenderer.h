#pragma once
// A sprite drawn in the world (outside any canvas), seen through the cameras.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Sprite;
class Material;

class SpriteRenderer : public Behaviour {
 public:
  std::string TypeName() const override { return "SpriteRenderer"; }

  Ref<Sprite> sprite;
  Color color = Color::White();
  Ref<Material> material;
  bool flipX = false, flipY = false;
  int sortingOrder = 0;
};

}  // namespace engine
