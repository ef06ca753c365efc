// Draws a small UI offscreen with the SDL renderer and reads the PNG back.
#ifdef BRIX_HAVE_SDL_RENDERER
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UiTestScene.h"
#include "engine/Device.h"
#include "engine/Files.h"
#include "engine/TestApp.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/render/sdl/SdlRenderer.h"
#include "engine/render/sdl/SdlText.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/TextLabel.h"

using namespace engine;

namespace {
struct Pixel {
  int r, g, b;
};
// Takes y from the bottom, as the canvas does, while surface rows run from the top: in a picture
// 100 high, 85 becomes row 14. The surface must come in RGBA32, four bytes a pixel with red first,
// and the point must lie inside it.
Pixel At(SDL_Surface* s, int x, int yFromBottom) {
  int y = s->h - 1 - yFromBottom;
  // Rows are pitch bytes apart, which can be more than width * 4.
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2]};
}

// What a screen area holds: the bounds of the pixels that are not the black background, and how
// many are red or white.
struct Ink {
  // The bounds start inside out, so the first lit pixel sets all four. With nothing lit, x1 - x0
  // is a large negative number, so check lit before using a width.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, lit = 0, red = 0, white = 0;
  std::vector<uint8_t> mask;  // 1 where lit, row by row
};
Ink Scan(SDL_Surface* s, int x, int y, int w, int h) {  // y from the top
  Ink ink;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) {
      const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + yy * s->pitch + xx * 4;
      // The threshold leaves out the faintest edge pixels of smoothed glyphs. Red and white are
      // counted with stricter limits, so blended pixels may be lit without counting as either.
      const bool lit = p[0] > 60 || p[1] > 60 || p[2] > 60;
      // Stored before the skip, so the mask has w * h entries and the same index means the same
      // place in two areas of equal size.
      ink.mask.push_back(lit);
      if (!lit) continue;
      ink.lit++;
      ink.x0 = std::min(ink.x0, xx), ink.x1 = std::max(ink.x1, xx);
      ink.y0 = std::min(ink.y0, yy), ink.y1 = std::max(ink.y1, yy);
      if (p[0] > 200 && p[1] < 80 && p[2] < 80) ink.red++;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ink.white++;
    }
  return ink;
}

// Returns a converted copy that the caller frees with SDL_FreeSurface, or null when the picture
// cannot be loaded; IMG_GetError then tells why. The conversion gives the fixed byte order that
// the pixel readers rely on.
SDL_Surface* LoadRgba(const std::string& png) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  return s;
}
}  // namespace

TEST(UiSdlRender, DrawsTextMarkupCjkFallbackAndCentredWrappedLines) {
  TestApp app;
  // With a 400 x 400 output one canvas unit is one pixel, so the 80-unit rows of labels match the
  // 80-pixel areas scanned later.
  device().screenWidth = 400;
  device().screenHeight = 400;
  const std::string png = app.root() + "/text.png";
  Renderer::Install(std::make_unique<SdlRenderer>(SdlRenderer::Options{false, png}));
  SceneObject* canvas = uitest::MakeCanvas();
  // Rows of 80 units from the top: centre y 160, 80, 0, -80, -160.
  auto label = [&](const char* name, float y, float width, const std::string& text, Alignment align) {
    auto* t = uitest::MakeRect(canvas, name, {0, y}, {width, 80})->sceneObject()->AddComponent<TextLabel>();
    t->text = text;
    t->fontSize = 32;
    t->alignment = align;
    return t;
  };
  label("Markup", 160, 400, "<color=#ff0000>RED</color> <b>plain</b>", Alignment::MiddleLeft);
  label("Literal", 80, 400, "<color=#ff0000>RED</color>", Alignment::MiddleLeft)->richText = false;
  label("Zhong", 0, 400, "中", Alignment::MiddleLeft);
  label("Wen", -80, 400, "文", Alignment::MiddleLeft);
  label("Wrapped", -160, 200, "mmmmmm ii", Alignment::MiddleCenter);
  // Draws the frame and writes the PNG that is read next.
  app.Step();

  SDL_Surface* s = LoadRgba(png);
  ASSERT_TRUE(s) << IMG_GetError();
  // Set this variable to a path to keep a copy of the picture for a look by eye.
  if (const char* keep = std::getenv("BRIX_KEEP_PNG"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  const Ink markup = Scan(s, 0, 0, 400, 80), literal = Scan(s, 0, 80, 400, 80);
  EXPECT_GT(markup.red, 40) << "the <color> run is red";
  EXPECT_GT(markup.white, 40) << "the rest keeps the label's white";
  EXPECT_EQ(literal.red, 0) << "without rich text the tags are text, drawn white";
  EXPECT_GT(literal.x1 - literal.x0, markup.x1 - markup.x0 - 60) << "the literal tags take room";

  // A missing glyph draws the same box for every character; real glyphs differ.
  const Ink zhong = Scan(s, 0, 160, 80, 80), wen = Scan(s, 0, 240, 80, 80);
  // Both areas must hold a glyph first: two empty ones would also be alike, and the comparison
  // would then blame the font.
  ASSERT_GT(zhong.lit, 30);
  ASSERT_GT(wen.lit, 30);
  int differ = 0;
  // Both labels start at the left edge of their rows, so two identical boxes would line up pixel
  // by pixel and the count would stay near 0.
  for (size_t i = 0; i < zhong.mask.size(); ++i) differ += zhong.mask[i] != wen.mask[i];
  EXPECT_GT(differ, 60) << "中 and 文 drew the same shape: the CJK fallback font was not used";

  // "mmmmmm ii" in a 200-wide box breaks into two lines; each is centred on its own.
  const Ink top = Scan(s, 100, 320, 200, 40), bottom = Scan(s, 100, 360, 200, 40);
  // Needed before the widths are compared: an empty bottom area has a negative width, and the
  // check for wrapping would then pass by mistake.
  ASSERT_GT(top.lit, 0);
  ASSERT_GT(bottom.lit, 0);
  EXPECT_GT(top.x1 - top.x0, 2 * (bottom.x1 - bottom.x0)) << "the words were not wrapped";
  // The label is 200 wide around the centre of a 400-wide picture, so each line's middle should be
  // near x 200, however short the line is.
  EXPECT_NEAR((top.x0 + top.x1) / 2.0, 200, 4);
  EXPECT_NEAR((bottom.x0 + bottom.x1) / 2.0, 200, 4) << "the second line is not centred";
  SDL_FreeSurface(s);
}

TEST(UiSdlRender, ParsesTheLabelMarkup) {
  const Color white = Color::White();
  auto runs =
      ParseMarkup("a<color=#00ff0080>b<b>c</b></color><size=20><i>d</i></size><nope>e", true, white, 10);
  // Closing tags leave no empty runs behind, and each run carries the style of all the tags open
  // around it. White and 10 are the style outside any tag.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_NEAR(runs[1].color.g, 1, 1e-3);
  // Hex 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(runs[1].color.a, 0.5, 0.01);
  EXPECT_TRUE(runs[2].bold);
  EXPECT_EQ(runs[2].text, "c");
  EXPECT_TRUE(runs[3].italic);
  EXPECT_EQ(runs[3].size, 20);
  EXPECT_EQ(runs[3].text, "d");
  // An unknown tag is joined with the text after it and does not start a run of its own.
  EXPECT_EQ(runs[4].text, "<nope>e");
  auto rest = ParseMarkup("<nope>e<color=bad>", true, white, 10);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "<nope>e<color=bad>");  // what is not understood stays text
}

TEST(UiSdlRender, DrawsImagesWithGroupAlphaAndMasks) {
  TestApp app;
  device().screenWidth = 200;
  device().screenHeight = 100;
  const std::string png = app.root() + "/frame.png";
  Renderer::Install(std::make_unique<SdlRenderer>(SdlRenderer::Options{false, png}));
  SceneObject* canvas = uitest::MakeCanvas();
  // Red fills x 0 to 100 and Green 100 to 200 of the 200 x 100 picture.
  uitest::MakeImage(canvas, "Red", {-50, 0}, {100, 100})->color = {1, 0, 0, 1};
  Image* green = uitest::MakeImage(canvas, "Green", {50, 0}, {100, 100});
  green->color = {0, 1, 0, 1};
  green->sceneObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  // A white square clipped by a 20 x 20 mask at the centre.
  Image* maskImage = uitest::MakeImage(canvas, "Mask", {0, 0}, {20, 20});
  // The mask still clips but is not drawn itself, so white at the centre can only come from its
  // child.
  maskImage->sceneObject()->AddComponent<Mask>()->showMaskGraphic = false;
  uitest::MakeImage(maskImage->sceneObject(), "Clipped", {0, 0}, {80, 80});
  app.Step();

  SDL_Surface* s = LoadRgba(png);
  ASSERT_TRUE(s) << IMG_GetError();
  // The mask covers x 90 to 110 and y 40 to 60, the child x 60 to 140 and y 10 to 90. The point
  // (90, 85) is inside the child but above the mask, over Red, so a leak would raise its green
  // value from 0 to 255.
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
  // ReadFileText passes the file's bytes on as they are, so the texture receives an encoded PNG
  // and not pixels. All three images share this one sprite.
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
    // Each image gets a material of its own, because the intensity is a value of the material and
    // a shared one would turn all three alike. The vector holds them until the frame has been
    // drawn.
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
    // Samples the middle of each image: x 50, 150 and 250.
    Pixel p = At(s, static_cast<int>(150 + c.x), 50);
    EXPECT_NEAR(p.r, c.r, 2) << c.intensity;
    EXPECT_NEAR(p.g, c.g, 2) << c.intensity;
    // Exact, because green and blue both start at 0 in the texture and have to stay equal at any
    // intensity.
    EXPECT_EQ(p.g, p.b) << c.intensity;
  }
  SDL_FreeSurface(s);
}
#endif
