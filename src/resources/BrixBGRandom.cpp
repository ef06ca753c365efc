/*
 * On the first frame, collects the splash sprites that load and puts one at random into the Image
 * beside it.
 */
#include "resources/BrixBGRandom.h"

#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/tween/Random.h"
#include "resources/BrixResMgr.h"

namespace brix {

void BrixBGRandom::OnFirstFrame() {
  mImage = engine::Ref<engine::Image>(GetComponent<engine::Image>());
  for (int i = 0; i < kSplashCount; ++i)
    if (auto sprite = BrixResMgr::Inst()->LoadAsset<engine::Sprite>(engine::Format("Images/Splash/{0}", i)))
      spriteList.push_back(sprite);
  if (spriteList.empty()) return;
  engine::Image* image = mImage.get();
  if (!image) {
    engine::Log::ErrorF("BrixBGRandom on {0} has no image to show a splash picture in",
                        sceneObject()->Path());
    return;
  }
  // Missing pictures shorten the list, so the range follows its size: two sprites give Range(0,
  // 2), whose upper end must be exclusive.
  image->sprite =
      spriteList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(spriteList.size())))];
}

}  // namespace brix
