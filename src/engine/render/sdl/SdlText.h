#pragma once
// Text for the SDL renderer: the labels' markup (<color>, <b>, <i>, <size>), a second font for the
// characters the label's font lacks (CJK), lines wrapped at the label's width and aligned one by
// one. A laid-out label is kept as a texture while it is drawn unchanged from frame to frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class Font;

// A piece of text in one style, as the markup gives it.
struct TextRun {
  std::string text;  // UTF-8
  Color color;       // the label's colour unless a <color> tag set one
  bool bold = false, italic = false;
  float size = 0;  // in the label's units
};

// Splits `text` at its tags. Tags that are not understood, and every tag without `rich`, stay
// text. Colours are "#RRGGBB", "#RRGGBBAA" or a name (red, green, blue, white, black, yellow,
// cyan, magenta, grey, orange, purple).
std::vector<TextRun> ParseMarkup(const std::string& text, bool rich, Color color, float size);

class SdlText {
 public:
  // `fallback` serves labels without a font, `cjk` the characters a font lacks; either may be
  // empty.
  SdlText(SDL_Renderer* renderer, std::string fallback, std::string cjk);
  ~SdlText();

  struct Laid {
    SDL_Texture* texture = nullptr;  // null when there is nothing to draw
    int width = 0, height = 0;       // pixels
  };
  // The label laid out at `unit` pixels per label unit within `boxWidth` label units; the
  // texture's colours are final (draw it white, with the label's opacity).
  Laid Layout(const std::string& text, bool rich, const Font* font, float size, Color color, float unit,
              float boxWidth, bool wrap, float alignX, float lineSpacing);
  // Drops the textures of labels not laid out since the last call.
  void EndFrame();

 private:
  TTF_Font* FontFor(const Font* f, int px, int style, bool cjk);

  SDL_Renderer* renderer_;
  std::string fallbackBytes_, cjkBytes_;
  struct CachedFont {
    Ref<Font> owner;  // null for the player's own fonts
    TTF_Font* font;
  };
  std::map<std::tuple<const Font*, int, int, bool>, CachedFont> fonts_;
  struct CachedText {
    Laid laid;
    Ref<Font> owner;
    bool used = true;
  };
  std::unordered_map<std::string, CachedText> texts_;
};

}  // namespace engine
