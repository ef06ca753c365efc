/*
 * Draws the app's sprites and canvases through SDL, into a window or an offscreen surface, and
 * turns SDL events into engine input. A frame is cleared, then gets the sprites, then each root
 * canvas on top; images, sprites and text all end in the same quad routine. The result is saved as
 * a PNG if a path is set, and presented if there is a window. Impl holds the SDL objects, the
 * game's screen size and the texture caches these steps share. PumpEvents is separate from drawing
 * and tells the caller when to stop.
 */
#include "engine/render/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "engine/App.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/input/Input.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/sdl/SdlText.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiObject.h"

namespace engine {

namespace {

// Decodes what SDL_image recognises into packed RGBA rows, top row first, and throws
// std::runtime_error when it cannot. The 1 passed to IMG_Load_RW makes it close rw, on failure
// too.
std::vector<uint8_t> DecodePng(const std::string& encoded, int& width, int& height) {
  SDL_RWops* rw = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!loaded) throw std::runtime_error(std::string("cannot decode the image: ") + IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) throw std::runtime_error(std::string("cannot convert the image: ") + SDL_GetError());
  width = rgba->w;
  height = rgba->h;
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Rows are copied one by one because a surface may pad them: pitch can exceed width * 4, while
  // the output has no gaps.
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                static_cast<size_t>(width) * 4);
  SDL_FreeSurface(rgba);
  return out;
}

SDL_Color ToSdl(Color c) {
  // Clamped before the cast, since converting a float outside the target's range is undefined.
  // Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.7 gives 255.
  auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

struct SdlRenderer::Impl {
  Options options;
  SDL_Window* window = nullptr;
  // Set only for offscreen drawing, where the software renderer draws into it; with a window it
  // stays null, and a screenshot has to be read back from the renderer.
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The game's screen size, not the window's. ToScreen flips y against this height, and touch
  // positions are scaled by both.
  int width = 0, height = 0;
  struct CachedTexture {
    Ref<Texture> owner;
    SDL_Texture* texture;
  };
  // Keyed by address, with the owner beside it to tell whether that address still stands for the
  // same texture. The SDL textures belong to the cache and must be destroyed while the renderer
  // still exists.
  std::map<const Texture*, CachedTexture> textures;
  std::unique_ptr<SdlText> text;
  std::map<const Texture*, CachedTexture> greyTextures;  // for materials with "_GrayIntensity"
  bool closed = false;

  // Uploads a texture on first use and returns the cached copy afterwards, so pixels changed later
  // do not show while the entry lives. Null means there are no pixels or SDL could not create the
  // texture; neither result is cached, so the next call tries again.
  SDL_Texture* TextureFor(const Texture& t, bool grey = false) {
    auto& cache = grey ? greyTextures : textures;
    auto it = cache.find(&t);
    if (it != cache.end() && it->second.owner) return it->second.texture;
    // Reached only when the entry's owner is gone. The old SDL texture is released first, because
    // the entry is about to be replaced or left out.
    if (it != cache.end()) {
      SDL_DestroyTexture(it->second.texture);
      cache.erase(it);
    }
    const auto& px = t.pixels();
    if (px.empty()) return nullptr;
    std::vector<uint8_t> greyPx;
    if (grey) {
      greyPx = px;
      for (size_t i = 0; i + 3 < greyPx.size(); i += 4) {
        // Weighted brightness, with alpha left alone: a pixel of 200, 100, 50 gives 59.8 + 58.7 +
        // 5.7 = 124.2, stored as 124 in all three channels.
        const auto l = static_cast<uint8_t>(
            std::lround(0.299 * greyPx[i] + 0.587 * greyPx[i + 1] + 0.114 * greyPx[i + 2]));
        greyPx[i] = greyPx[i + 1] = greyPx[i + 2] = l;
      }
    }
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
    if (!tex) return nullptr;
    SDL_UpdateTexture(tex, nullptr, grey ? greyPx.data() : px.data(), t.width() * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    cache[&t] = {Ref<Texture>(const_cast<Texture*>(&t)), tex};
    return tex;
  }

  // SDL counts y down from the top and the engine up from the bottom: with a height of 1920, y =
  // 100 becomes 1820. Without a camera, the point is taken to be in screen coordinates already.
  SDL_FPoint ToScreen(Vector3 world, const Camera* cam) const {
    Vector3 s = cam ? cam->WorldToScreenPoint(world) : world;
    return {s.x, static_cast<float>(height) - s.y};
  }

  // A quad of four world corners (lower left, upper left, upper right, lower right) with texture
  // coordinates u0..u1, v0..v1 (v grows downward in SDL textures).
  void Quad(const Vector3 c[4], const Camera* cam, SDL_Texture* tex, float u0, float v0, float u1, float v1,
            Color color) {
    SDL_Color col = ToSdl(color);
    SDL_Vertex v[4];
    // Matches the corner order of c: the two lower corners take v1, the two upper ones v0. Corners
    // passed in another order would twist or mirror the picture.
    const float us[4] = {u0, u0, u1, u1}, vs[4] = {v1, v0, v0, v1};
    for (int i = 0; i < 4; ++i) v[i] = {ToScreen(c[i], cam), col, {us[i], vs[i]}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    // The indices split the quad along the diagonal from lower left to upper right. With a null
    // texture SDL fills it with the vertex colour alone; otherwise that colour multiplies the
    // texture.
    SDL_RenderGeometry(renderer, tex, v, 4, idx, 6);
  }

  // Draws an image as one quad, or two when it is partly grey. A filled image keeps its left edge
  // and loses width from the right; any other type is drawn whole.
  void DrawImage(Image* im, LayoutRect* r, const Camera* cam) {
    Vector3 c[4];
    Rect rect = r->rect();
    float fill = im->type == ImageType::Filled ? std::clamp(im->fillAmount, 0.f, 1.f) : 1.f;
    Rect shown{rect.x, rect.y, rect.width * fill, rect.height};
    c[0] = r->TransformPoint({shown.xMin(), shown.yMin(), 0});
    c[1] = r->TransformPoint({shown.xMin(), shown.yMax(), 0});
    c[2] = r->TransformPoint({shown.xMax(), shown.yMax(), 0});
    c[3] = r->TransformPoint({shown.xMax(), shown.yMin(), 0});
    // A material's "_GrayIntensity" blends the image toward its grey: 1 draws it grey alone.
    Material* mat = im->material.get();
    const float grey = mat ? std::clamp(mat->GetFloat("_GrayIntensity"), 0.f, 1.f) : 0.f;
    Color color = im->DrawColor();
    Sprite* s = im->sprite.get();
    SDL_Texture* tex = s ? TextureFor(s->texture(), grey >= 1) : nullptr;
    // No sprite, or one whose texture has nothing to upload, becomes a plain rectangle. Its colour
    // is moved toward its own brightness: red (1, 0, 0) at grey 0.5 has brightness 0.299 and is
    // drawn as about (0.65, 0.15, 0.15).
    if (!tex) {
      const float l = 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
      const Color g{l, l, l, color.a};
      return Quad(c, cam, nullptr, 0, 0, 1, 1,
                  {color.r + (g.r - color.r) * grey, color.g + (g.g - color.g) * grey,
                   color.b + (g.b - color.b) * grey, color.a});
    }
    const Texture& t = s->texture();
    Rect sr = s->rect();
    // A sprite without a usable rectangle shows its whole texture.
    if (sr.width <= 0 || sr.height <= 0)
      sr = {0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())};
    float tw = static_cast<float>(std::max(t.width(), 1)), th = static_cast<float>(std::max(t.height(), 1));
    // The texture range shrinks by the same fill as the quad, so the picture is cut off and not
    // squeezed. For a sprite at x = 64, 128 wide, in a 256 wide texture, half filled, u runs from
    // 0.25 to 0.5.
    float u0 = sr.x / tw, u1 = (sr.x + sr.width * fill) / tw;
    float v0 = 1 - (sr.y + sr.height) / th,
          v1 = 1 - sr.y / th;  // the sprite's rectangle has its origin at the bottom
    Quad(c, cam, tex, u0, v0, u1, v1, color);
    // A partial grey is laid over the coloured quad with its alpha scaled by grey, so for an
    // opaque image 0.3 leaves 70% colour and adds 30% grey. At 1 the grey texture was already
    // chosen above.
    if (grey > 0 && grey < 1)
      if (SDL_Texture* g = TextureFor(t, true))
        Quad(c, cam, g, u0, v0, u1, v1, {color.r, color.g, color.b, color.a * grey});
  }

  void DrawRaw(RawImage* im, LayoutRect* r, const Camera* cam) {
    Vector3 c[4];
    r->GetWorldCorners(c);
    Texture* t = im->texture.get();
    SDL_Texture* tex = t ? TextureFor(*t) : nullptr;
    // uvRect counts v from the bottom, so it is flipped for SDL: y = 0.25 with height 0.5 becomes
    // v from 0.25 to 0.75.
    Rect uv = im->uvRect;
    Quad(c, cam, tex, uv.x, 1 - uv.yMax(), uv.xMax(), 1 - uv.y, im->DrawColor());
  }

  void DrawText(const std::string& str, bool rich, bool wrap, float lineSpacing, const Font* font, float size,
                Alignment align, Color color, LayoutRect* r, const Camera* cam) {
    if (str.empty()) return;
    // Screen pixels per local unit of height. Text is laid out at this scale to match its size on
    // screen, then divided by it to get back to local units. With a camera, it is measured by
    // projecting two points one unit apart.
    float unit = std::fabs(r->lossyScale().y);
    if (cam)
      unit =
          std::fabs(ToScreen(r->TransformPoint({0, 1, 0}), cam).y - ToScreen(r->TransformPoint({}), cam).y);
    // A rectangle scaled to nothing shows no text, and the divisions below need a unit above zero.
    if (unit <= 0) return;
    Rect rect = r->rect();
    Vector2 a = AlignmentFraction(align);
    SdlText::Laid laid = text->Layout(str, rich, font, size, color, unit, rect.width, wrap, a.x, lineSpacing);
    if (!laid.texture) return;
    float w = static_cast<float>(laid.width) / unit, h = static_cast<float>(laid.height) / unit;
    // The alignment fraction shares out the spare room: in a rectangle from x = -100, 200 wide,
    // centred text 150 wide starts at -100 + 50 * 0.5 = -75. Text larger than the rectangle spills
    // over by the same rule.
    float x0 = rect.x + (rect.width - w) * a.x, y0 = rect.y + (rect.height - h) * a.y;
    Vector3 c[4] = {r->TransformPoint({x0, y0, 0}), r->TransformPoint({x0, y0 + h, 0}),
                    r->TransformPoint({x0 + w, y0 + h, 0}), r->TransformPoint({x0 + w, y0, 0})};
    // White leaves the texture as it is, because Layout was already given the colour.
    Quad(c, cam, laid.texture, 0, 0, 1, 1, Color::White());
  }

  // The upright box around the four projected corners. A rotated mask therefore clips to this box
  // and not to its own slanted edges.
  SDL_Rect ScreenBounds(LayoutRect* r, const Camera* cam) const {
    Vector3 c[4];
    r->GetWorldCorners(c);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& w : c) {
      SDL_FPoint p = ToScreen(w, cam);
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            static_cast<int>(std::ceil(x1 - x0)), static_cast<int>(std::ceil(y1 - y0))};
  }

  // Draws an object, then its children in order, so children cover their parent and later siblings
  // cover earlier ones. An inactive object hides its whole subtree. One without a LayoutRect draws
  // nothing itself but still passes the clip on.
  void DrawTree(SceneObject* o, const Camera* cam, const SDL_Rect* clip) {
    if (!o->activeInHierarchy()) return;
    LayoutRect* r = dynamic_cast<LayoutRect*>(o->transform());
    SDL_Rect inner;
    const SDL_Rect* childClip = clip;
    Mask* mask = nullptr;
    for (Mask* m : o->GetComponents<Mask>())
      if (m->isActiveAndEnabled()) mask = m;
    // The mask narrows the clip for the children only; the object's own graphics keep the clip it
    // was given. Nested masks intersect. inner lives in this call's stack frame, which outlasts
    // the recursion that points to it.
    if (mask && r) {
      SDL_Rect b = ScreenBounds(r, cam);
      if (clip)
        SDL_IntersectRect(&b, clip, &inner);
      else
        inner = b;
      childClip = &inner;
    }
    if (r) {
      // Set again for each object, because an earlier sibling's subtree may have left a different
      // clip behind.
      SDL_RenderSetClipRect(renderer, clip);
      for (const auto& comp : o->components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        // A mask with showMaskGraphic off hides the graphics on its own object, while the children
        // are still drawn and clipped.
        if (!g || !g->isActiveAndEnabled() || (mask && !mask->showMaskGraphic)) continue;
        if (auto* im = dynamic_cast<Image*>(g))
          DrawImage(im, r, cam);
        else if (auto* raw = dynamic_cast<RawImage*>(g))
          DrawRaw(raw, r, cam);
        else if (auto* t = dynamic_cast<TextLabel*>(g))
          DrawText(t->text, t->richText, true, t->lineSpacing, t->font.get(), static_cast<float>(t->fontSize),
                   t->alignment, t->DrawColor(), r, cam);
        else if (auto* rt = dynamic_cast<RichTextLabel*>(g))
          DrawText(rt->text, true, rt->wordWrapping, 1, rt->font.get(), rt->fontSize, rt->alignment,
                   rt->DrawColor(), r, cam);
      }
    }
    for (const auto& ch : o->children()) DrawTree(ch.get(), cam, childClip);
  }

  // Draws the enabled sprites through the main camera; without one, no sprite appears.
  void DrawSprites() {
    Camera* cam = Camera::Main();
    App* app = App::Get();
    if (!cam || !app) return;
    auto all = app->FindObjectsOfType<SpriteRenderer>();
    // The stable sort keeps sprites of equal order in the sequence they were found, so overlapping
    // ones do not swap because of the sort.
    std::stable_sort(all.begin(), all.end(),
                     [](auto* a, auto* b) { return a->sortingOrder < b->sortingOrder; });
    SDL_RenderSetClipRect(renderer, nullptr);
    for (SpriteRenderer* sr : all) {
      Sprite* s = sr->sprite.get();
      if (!sr->isActiveAndEnabled() || !s) continue;
      SDL_Texture* tex = TextureFor(s->texture());
      Rect px = s->rect();
      const Texture& t = s->texture();
      if (px.width <= 0 || px.height <= 0)
        px = {0, 0, static_cast<float>(t.width()), static_cast<float>(t.height())};
      float ppu = s->pixelsPerUnit() > 0 ? s->pixelsPerUnit() : 100;
      Vector2 size{px.width / ppu, px.height / ppu};
      // Lower left corner relative to the object's origin, which sits at the pivot. A sprite of
      // 200 by 100 pixels at 100 pixels per unit is 2 by 1 units; with its pivot at (0.5, 0.5) the
      // corner is (-1, -0.5).
      Vector2 lo = {-s->pivot().x * size.x, -s->pivot().y * size.y};
      Transform* tr = sr->sceneObject()->transform();
      Vector3 c[4] = {tr->TransformPoint({lo.x, lo.y, 0}), tr->TransformPoint({lo.x, lo.y + size.y, 0}),
                      tr->TransformPoint({lo.x + size.x, lo.y + size.y, 0}),
                      tr->TransformPoint({lo.x + size.x, lo.y, 0})};
      float tw = static_cast<float>(std::max(t.width(), 1)), th = static_cast<float>(std::max(t.height(), 1));
      float u0 = px.x / tw, u1 = px.xMax() / tw, v0 = 1 - px.yMax() / th, v1 = 1 - px.y / th;
      // Flipping swaps texture edges only, so the quad stays where it is even when the pivot is
      // off centre.
      if (sr->flipX) std::swap(u0, u1);
      if (sr->flipY) std::swap(v0, v1);
      Quad(c, cam, tex, u0, v0, u1, v1, sr->color);
    }
  }
};

SdlRenderer::SdlRenderer(Options options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.options = std::move(options);
  // Offscreen drawing needs no display: the dummy video driver serves where none is asked for.
  if (!m.options.window) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Without a window nothing reads the quit event SDL makes of Ctrl-C and SIGTERM: keep the
    // signals' own meaning, so an offscreen run ends when it is told to.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  }
  // The hints above must be set before this call, which picks the video driver and installs the
  // signal handlers.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("SDL: ") + SDL_GetError());
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  IMG_Init(IMG_INIT_PNG);
  // From here on textures are decoded through SDL_image; the destructor takes the decoder away
  // again.
  Texture::SetDecoder(DecodePng);
  m.width = std::max(device().screenWidth, 1);
  m.height = std::max(device().screenHeight, 1);
  if (m.options.window) {
    // A phone's screen is taller than most monitors: the window shrinks to fit the display and
    // the renderer scales the game's screen into it (pointer positions are scaled back).
    float scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
      scale = std::min({1.f, 0.95f * static_cast<float>(usable.w) / static_cast<float>(m.width),
                        0.95f * static_cast<float>(usable.h) / static_cast<float>(m.height)});
    // A 1080 by 1920 game on a display with 1920 by 1040 usable is scaled by 0.95 * 1040 / 1920,
    // about 0.515, giving a window of 556 by 988. The scale never exceeds 1, so small games are
    // not enlarged.
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(m.width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(m.height) * scale)));
    m.window = SDL_CreateWindow(m.options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN);
    if (!m.window) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
    m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m.renderer) m.renderer = SDL_CreateRenderer(m.window, -1, SDL_RENDERER_SOFTWARE);
    if (m.renderer) SDL_RenderSetLogicalSize(m.renderer, m.width, m.height);
  } else {
    m.surface = SDL_CreateRGBSurfaceWithFormat(0, m.width, m.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!m.surface) throw std::runtime_error(std::string("SDL surface: ") + SDL_GetError());
    m.renderer = SDL_CreateSoftwareRenderer(m.surface);
  }
  if (!m.renderer) throw std::runtime_error(std::string("SDL renderer: ") + SDL_GetError());
  // Quads without a texture take their blend mode from the renderer; textured ones carry their
  // own, set in TextureFor.
  SDL_SetRenderDrawBlendMode(m.renderer, SDL_BLENDMODE_BLEND);
  std::string fallback = m.options.fallbackFont;
  if (fallback.empty()) fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string cjk = m.options.cjkFont;
  if (cjk.empty()) cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
  m.text = std::make_unique<SdlText>(m.renderer, fallback, cjk);
}

// Textures go before the renderer that made them, including those held by the text drawer. The
// renderer goes before the surface or window it draws to, and the SDL libraries are shut down
// last.
SdlRenderer::~SdlRenderer() {
  Impl& m = *impl_;
  for (auto& [k, t] : m.textures) SDL_DestroyTexture(t.texture);
  m.text.reset();
  for (auto& [k, t] : m.greyTextures) SDL_DestroyTexture(t.texture);
  if (m.renderer) SDL_DestroyRenderer(m.renderer);
  if (m.surface) SDL_FreeSurface(m.surface);
  if (m.window) SDL_DestroyWindow(m.window);
  Texture::SetDecoder(nullptr);
  TTF_Quit();
  IMG_Quit();
  // Only what this renderer started: the audio output may still be open.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Returns an empty string when a window can be opened, otherwise the reason why not. Video already
// running counts as a display. Otherwise SDL's video is started as a trial and stopped again,
// since a set variable alone does not prove that a display answers.
std::string SdlRenderer::FindDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return {};
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(display && *display) && !(wayland && *wayland))
    return "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string why;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = SDL_GetError();
  } else {
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL can start with a driver that shows nothing, so a successful start is not enough.
    if (SDL_GetNumVideoDisplays() < 1 ||
        (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)))
      why = "no video display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (why.empty()) return {};
  return "no display found (" + why + ")";
}

void SdlRenderer::SetPngPath(std::string path) { impl_->options.pngPath = std::move(path); }

void SdlRenderer::Render() {
  Impl& m = *impl_;
  // The render step still counts a skipped frame, because it counts calls to Render.
  if (!m.window && m.options.pngPath.empty()) return;  // nobody would see this frame
  Camera* main = Camera::Main();
  SDL_Color bg = ToSdl(main ? main->backgroundColor : Color::Black());
  SDL_RenderSetClipRect(m.renderer, nullptr);
  SDL_SetRenderDrawColor(m.renderer, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(m.renderer);
  m.DrawSprites();
  for (Canvas* c : Canvas::RootsInDrawOrder()) m.DrawTree(c->sceneObject(), c->eventCamera(), nullptr);
  SDL_RenderSetClipRect(m.renderer, nullptr);
  m.text->EndFrame();
  if (!m.options.pngPath.empty()) {
    SDL_Surface* shot = m.surface;
    SDL_Surface* read = nullptr;
    if (!shot) {
      int w = m.width, h = m.height;
      // The real output size is needed here, as a window shrunk to fit the display has fewer
      // pixels than the game's screen.
      SDL_GetRendererOutputSize(m.renderer, &w, &h);
      read = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
      if (read) SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, read->pixels, read->pitch);
      shot = read;
    }
    // Written beside the file and renamed over it, so a reader never sees half a picture.
    const std::string& path = m.options.pngPath;
    const std::string tmp = path + ".part.png";
    if (shot && IMG_SavePNG(shot, tmp.c_str()) != 0) {
      Log::ErrorF("cannot write the frame to {0}: {1}", path, IMG_GetError());
    } else if (shot) {
      std::error_code ec;
      std::filesystem::rename(tmp, path, ec);
      if (ec) Log::ErrorF("cannot write the frame to {0}: {1}", path, ec.message());
    }
    if (read) SDL_FreeSurface(read);
  }
  // Presenting comes after the screenshot, because the back buffer's content is not reliable once
  // it has been presented.
  if (m.window) SDL_RenderPresent(m.renderer);
}

// Empties SDL's event queue into the engine's input. Without an Input the events are still
// consumed, and a quit request is still noticed.
bool SdlRenderer::PumpEvents() {
  Impl& m = *impl_;
  Input* in = Input::Get();
  SDL_Event e;
  auto flip = [&](float x, float y) { return Vector2{x, static_cast<float>(m.height) - y}; };
  auto button = [](Uint8 b) {
    return b == SDL_BUTTON_RIGHT    ? PointerButton::Right
           : b == SDL_BUTTON_MIDDLE ? PointerButton::Middle
                                    : PointerButton::Left;
  };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        m.closed = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events; these are skipped here, as the finger cases
        // below already deliver them.
        if (in && e.button.which != SDL_TOUCH_MOUSEID)
          in->PointerDown(flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                          button(e.button.button));
        break;
      case SDL_MOUSEBUTTONUP:
        if (in && e.button.which != SDL_TOUCH_MOUSEID)
          in->PointerUp(flip(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                        button(e.button.button));
        break;
      case SDL_MOUSEMOTION:
        if (in && e.motion.which != SDL_TOUCH_MOUSEID)
          in->PointerMove(flip(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        if (!in) break;
        // Finger positions come as fractions of the screen: (0.5, 0.25) on 1080 by 1920 is (540,
        // 480) from the top, so y = 1440 after the flip.
        Vector2 p =
            flip(e.tfinger.x * static_cast<float>(m.width), e.tfinger.y * static_cast<float>(m.height));
        int id = static_cast<int>(e.tfinger.fingerId % 1000) + 1;  // 0 is the mouse
        if (e.type == SDL_FINGERDOWN)
          in->PointerDown(p, PointerButton::Left, id);
        else if (e.type == SDL_FINGERUP)
          in->PointerUp(p, PointerButton::Left, id);
        else
          in->PointerMove(p, id);
        break;
      }
      case SDL_TEXTINPUT:
        if (in) in->TypeText(e.text.text);
        break;
      case SDL_KEYDOWN:
        // Backspace and Enter do not arrive as text input events, so they are passed on as control
        // characters.
        if (in && e.key.keysym.sym == SDLK_BACKSPACE) in->TypeText("\b");
        if (in && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) in->TypeText("\n");
        break;
      default:
        break;
    }
  }
  // closed is never reset, so after one quit event every later call returns false too.
  return !m.closed;
}

}  // namespace engine
