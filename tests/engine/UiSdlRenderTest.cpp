// Draws a small UI offscreen with the SDL renderer and reads the PNG back.
#ifdef BRIX_HAVE_SDL_RENDERER
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/render/sdl/SdlRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"

using namespace engine;

namespace {
struct Pixel {
  int r, g, b;
};
Pixel At(SDL_Surface* s, int x, int yFromBottom) {
  int y = s->h - 1 - yFromBottom;
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2]};
}
}  // namespace

TEST(UiSdlRender, DrawsImagesWithGroupAlphaAndMasks) {
  TestApp app;
  device().screenWidth = 200;
  device().screenHeight = 100;
  const std::string png = app.root() + "/frame.png";
  Renderer::Install(std::make_unique<SdlRenderer>(SdlRenderer::Options{false, png}));
  SceneObject* canvas = uitest::MakeCanvas();
  uitest::MakeImage(canvas, "Red", {-50, 0}, {100, 100})->color = {1, 0, 0, 1};
  Image* green = uitest::MakeImage(canvas, "Green", {50, 0}, {100, 100});
  green->color = {0, 1, 0, 1};
  green->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  // A white square clipped by a 20 x 20 mask at the centre.
  Image* maskImage = uitest::MakeImage(canvas, "Mask", {0, 0}, {20, 20});
  maskImage->sceneObject()->AddComponent<Mask>()->showMaskGraphic = false;
  uitest::MakeImage(maskImage->sceneObject(), "Clipped", {0, 0}, {80, 80});
  app.Step();

  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_TRUE(loaded) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  Pixel red = At(s, 20, 50), green50 = At(s, 180, 50), clipped = At(s, 100, 50), outside = At(s, 90, 85);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 0);
  EXPECT_EQ(green50.r, 0);
  EXPECT_NEAR(green50.g, 128, 2);  // half over the black background
  EXPECT_EQ(clipped.r, 255);       // the white child inside the mask
  EXPECT_EQ(clipped.g, 255);
  EXPECT_EQ(outside.r, 255);  // outside the mask only the red and green halves show
  EXPECT_EQ(outside.g, 0) << "the masked child leaked past its mask";
  SDL_FreeSurface(s);
}
TEST(UiSdlRender, DrawsAnImageGreyWhenItsMaterialSaysSo) {
  TestApp app;
  device().screenWidth = 300;
  device().screenHeight = 100;
  const std::string png = app.root() + "/frame.png";
  // A red 4 x 4 texture, written as a PNG the way content carries it.
  SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
  const std::string redPng = app.root() + "/red.png";
  ASSERT_EQ(IMG_SavePNG(red, redPng.c_str()), 0);
  SDL_FreeSurface(red);
  Renderer::Install(std::make_unique<SdlRenderer>(SdlRenderer::Options{false, png}));
  auto sprite = std::make_shared<Sprite>(std::make_shared<Texture>(ReadFileText(redPng)));
  SceneObject* canvas = uitest::MakeCanvas();
  struct Case {
    float x, intensity;
    int r, g;
  } cases[] = {{-100, 0, 255, 0}, {0, 1, 76, 76}, {100, 0.5f, 166, 38}};
  std::vector<std::shared_ptr<Material>> materials;
  for (const auto& c : cases) {
    Image* im = uitest::MakeImage(canvas, "Picture", {c.x, 0}, {100, 100});
    im->sprite = Ref<Sprite>(sprite);
    materials.push_back(std::make_shared<Material>());
    materials.back()->SetFloat("_GrayIntensity", c.intensity);
    im->material = Ref<Material>(materials.back());
  }
  app.Step();
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_TRUE(loaded) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  for (const auto& c : cases) {
    Pixel p = At(s, static_cast<int>(150 + c.x), 50);
    EXPECT_NEAR(p.r, c.r, 2) << c.intensity;
    EXPECT_NEAR(p.g, c.g, 2) << c.intensity;
    EXPECT_EQ(p.g, p.b) << c.intensity;
  }
  SDL_FreeSurface(s);
}
#endif
