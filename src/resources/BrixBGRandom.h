#pragma once
// A background image that shows one splash picture picked at random, on its first frame, from
// the pictures "Images/Splash/0" to "Images/Splash/4" found in the bundles. It loads through the
// resource manager, so it must first run after that has been initialised.
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/assets/Sprite.h"
#include "engine/ui/Image.h"

namespace brix {

class BrixBGRandom : public engine::Behaviour {
 public:
  static constexpr int kSplashCount = 5;

  engine::Ref<engine::Image> mImage;
  std::vector<engine::Ref<engine::Sprite>> spriteList;

 protected:
  void OnFirstFrame() override;
};

}  // namespace brix
