/*
 * Turns a label's string into one SDL texture and keeps that texture while the label is drawn
 * unchanged. Layout is the path through it: ParseMarkup cuts the string into styled runs, Decode
 * cuts runs into characters, FontFor supplies an open font for each, then lines are broken,
 * measured and painted onto a surface that becomes the texture. Open fonts and finished textures
 * sit in two maps owned by SdlText, so callers only borrow what Layout returns. EndFrame has to
 * follow each frame's Layout calls, as it decides which textures survive.
 */
#include "engine/render/sdl/SdlText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/assets/Font.h"

namespace engine {

namespace {

// A missing or unnamed file gives an empty string, which FontFor later answers with a null font
// instead of an error.
std::string ReadAll(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Accepts the value with or without matching quotes. Names are case-sensitive, hex digits are not.
// `out` is written only on success.
bool ParseColor(std::string v, Color& out) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  static const std::map<std::string, Color> names = {
      {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
      {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},      {"yellow", {1, 0.92f, 0.016f, 1}},
      {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},    {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}}};
  if (auto it = names.find(v); it != names.end()) return out = it->second, true;
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  // Alpha starts at 255 so that "#RRGGBB" comes out opaque.
  unsigned parts[4] = {0, 0, 0, 255};
  // Steps over two digits at a time from just after the '#': for "#FF8000", i = 1, 3, 5 fill parts
  // 0, 1, 2 with 255, 128, 0.
  for (size_t i = 1; i < v.size(); i += 2) {
    unsigned n = 0;
    for (char c : v.substr(i, 2)) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                          : -1;
      if (d < 0) return false;
      n = n * 16 + static_cast<unsigned>(d);
    }
    parts[i / 2] = n;
  }
  out = {parts[0] / 255.f, parts[1] / 255.f, parts[2] / 255.f, parts[3] / 255.f};
  return true;
}

// The code points of a UTF-8 text with where each begins; bad bytes count as U+FFFD.
struct CodePoint {
  uint32_t cp;
  size_t at, len;
};
std::vector<CodePoint> Decode(const std::string& s) {
  std::vector<CodePoint> out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length, 0 meaning it cannot start one. E4 B8 AD
    // has lead 1110, so three bytes: 4, then 0x138, then U+4E2D as six bits are shifted in from
    // each following byte.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc >> 6) == 2;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Only one byte is consumed on failure, so decoding resumes at the very next byte and a valid
    // character after a broken one is kept.
    if (!ok) n = 1, cp = 0xfffd;
    out.push_back({cp, i, n});
    i += n;
  }
  return out;
}

// Characters of scripts written without spaces: a line may break before and after each.
bool BreaksAnywhere(uint32_t cp) {
  return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
         (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x3ffff);
}

}  // namespace

// Colours and sizes are stacks and bold and italic are counters, so tags may nest, and different
// kinds may close in any order. Text gathers in `pending` until a tag changes the style.
std::vector<TextRun> ParseMarkup(const std::string& text, bool rich, Color color, float size) {
  std::vector<TextRun> runs;
  std::vector<Color> colors{color};
  std::vector<float> sizes{size};
  int bold = 0, italic = 0;
  std::string pending;
  // Must run before the style changes, since it stamps the gathered text with the style in force
  // at that moment.
  auto flush = [&] {
    if (pending.empty()) return;
    runs.push_back({std::move(pending), colors.back(), bold > 0, italic > 0, sizes.back()});
    pending.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (rich && text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end != std::string::npos) {
        const std::string tag = text.substr(i + 1, end - i - 1);
        bool known = true;
        Color c;
        if (tag == "b" || tag == "i") {
          flush();
          (tag == "b" ? bold : italic) += 1;
        } else if (tag == "/b" || tag == "/i") {
          flush();
          int& n = tag == "/b" ? bold : italic;
          // A stray closing tag is swallowed without driving the count below zero, which would
          // cancel a later opening tag.
          n = std::max(0, n - 1);
        } else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c)) {
          flush();
          colors.push_back(c);
        } else if (tag == "/color") {
          flush();
          // The bottom entry is the label's own colour and is never popped, so back() stays valid.
          // Sizes follow the same rule.
          if (colors.size() > 1) colors.pop_back();
        } else if (tag.rfind("size=", 0) == 0 && tag.size() > 5) {
          char* stop = nullptr;
          const float v = std::strtof(tag.c_str() + 5, &stop);
          // The whole value must be a positive number: "size=20" is a tag, while "size=50%" stops
          // at the '%' and stays visible as text.
          known = stop && *stop == '\0' && v > 0;
          if (known) flush(), sizes.push_back(v);
        } else if (tag == "/size") {
          flush();
          if (sizes.size() > 1) sizes.pop_back();
        } else {
          known = false;
        }
        if (known) {
          // Lands on the '>', which the loop's increment then steps past.
          i = end;
          continue;
        }
      }
    }
    pending += text[i];
  }
  flush();
  return runs;
}

SdlText::SdlText(SDL_Renderer* renderer, std::string fallback, std::string cjk)
    : renderer_(renderer), fallbackBytes_(ReadAll(fallback)), cjkBytes_(ReadAll(cjk)) {}

// Textures belong to the renderer and fonts to SDL_ttf, so this must run before either is shut
// down.
SdlText::~SdlText() {
  for (auto& [k, t] : texts_)
    if (t.laid.texture) SDL_DestroyTexture(t.laid.texture);
  for (auto& [k, f] : fonts_) TTF_CloseFont(f.font);
}

// Opens each combination of font, pixel size and style once and reuses it. Returns null when there
// are no bytes or SDL_ttf rejects them.
TTF_Font* SdlText::FontFor(const Font* f, int px, int style, bool cjk) {
  px = std::clamp(px, 1, 512);
  // The CJK font doesn't depend on the label, so dropping `f` from the key lets all labels share
  // one entry.
  if (cjk) f = nullptr;
  auto key = std::make_tuple(f, px, style, cjk);
  auto it = fonts_.find(key);
  // The key holds a raw address, which a new Font could reuse after the old one is gone. The entry
  // counts only while its owner reference is still set; otherwise it is closed and opened afresh.
  if (it != fonts_.end() && (!f || it->second.owner)) return it->second.font;
  if (it != fonts_.end()) {
    TTF_CloseFont(it->second.font);
    fonts_.erase(it);
  }
  // SDL_RWFromConstMem reads from this memory without copying it, so the bytes must stay in place
  // as long as the font is open.
  const std::string& bytes = cjk ? cjkBytes_ : f ? f->bytes() : fallbackBytes_;
  if (bytes.empty()) return nullptr;
  // A collection (.ttc) opens at its first face like a single font.
  TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, px);
  if (!font) return nullptr;
  TTF_SetFontStyle(font, style);
  fonts_[key] = {Ref<Font>(const_cast<Font*>(f)), font};
  return font;
}

SdlText::Laid SdlText::Layout(const std::string& text, bool rich, const Font* font, float size, Color color,
                              float unit, float boxWidth, bool wrap, float alignX, float lineSpacing) {
  if (text.empty() || unit <= 0) return {};
  char head[160];
  // Every input that affects the pixels goes into the key; a new Layout parameter has to be added
  // here or stale textures will be returned. The text comes last so its own '|' characters can't
  // be mistaken for a separator.
  std::snprintf(head, sizeof head, "%p|%g|%g,%g,%g,%g|%g|%g|%d|%d|%g|%g|", static_cast<const void*>(font),
                size, color.r, color.g, color.b, color.a, unit, boxWidth, wrap, rich, alignX, lineSpacing);
  const std::string key = head + text;
  if (auto it = texts_.find(key); it != texts_.end()) {
    if (!font || it->second.owner) {
      it->second.used = true;
      return it->second.laid;
    }
    if (it->second.laid.texture) SDL_DestroyTexture(it->second.laid.texture);  // its font went away
    texts_.erase(it);
  }

  // Each character with the font that has its glyph: the label's own (or the player's), else
  // the CJK font, else the label's (which draws its missing-glyph box).
  struct Glyph {
    // Points into `runs`, which must not change once glyphs are collected.
    const TextRun* run;
    std::string bytes;
    uint32_t cp;
    TTF_Font* font;
    int advance;
  };
  const auto runs = ParseMarkup(text, rich, color, size);
  std::vector<Glyph> glyphs;
  for (const auto& run : runs) {
    const int px = static_cast<int>(std::lround(run.size * unit));
    const int style = (run.bold ? TTF_STYLE_BOLD : 0) | (run.italic ? TTF_STYLE_ITALIC : 0);
    TTF_Font* own = FontFor(font, px, style, false);
    TTF_Font* cjk = nullptr;
    for (const auto& c : Decode(run.text)) {
      TTF_Font* use = own;
      if (c.cp != '\n' && (!own || !TTF_GlyphIsProvided32(own, c.cp))) {
        // Opened only when a run first needs it, so plain Latin labels never load the CJK font.
        if (!cjk) cjk = FontFor(nullptr, px, style, true);
        if (cjk && TTF_GlyphIsProvided32(cjk, c.cp)) use = cjk;
      }
      if (!use) continue;
      int advance = 0;
      if (c.cp != '\n') TTF_GlyphMetrics32(use, c.cp, nullptr, nullptr, nullptr, nullptr, &advance);
      glyphs.push_back({&run, run.text.substr(c.at, c.len), c.cp, use, advance});
    }
  }
  if (glyphs.empty()) return {};

  // Lines: greedy at spaces and around characters that break anywhere.
  const int maxWidth = static_cast<int>(std::floor(boxWidth * unit));
  std::vector<std::pair<size_t, size_t>> lines;  // glyph ranges
  size_t start = 0, lastBreak = std::string::npos;
  int width = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    if (g.cp == '\n') {
      lines.push_back({start, i});
      start = i + 1, width = 0, lastBreak = std::string::npos;
      continue;
    }
    // A new line may begin at a space (which it then drops) and before or after a character
    // of a script without spaces.
    if (g.cp == ' ' || BreaksAnywhere(g.cp) || (i > start && BreaksAnywhere(glyphs[i - 1].cp))) lastBreak = i;
    if (wrap && maxWidth > 0 && width + g.advance > maxWidth && i > start) {
      // With maxWidth 50 and advances of 10, "ab cdef" overflows at 'e' (i = 5). The last break is
      // the space at 2, so the line is 0 to 2, the next starts at 3, and its width is recounted as
      // 30 for "cde". Without a break past the start, the word is split at i.
      size_t cut = lastBreak != std::string::npos && lastBreak > start ? lastBreak : i;
      lines.push_back({start, cut});
      start = cut < glyphs.size() && glyphs[cut].cp == ' ' ? cut + 1 : cut;
      width = 0;
      for (size_t k = start; k <= i; ++k) width += glyphs[k].advance;
      lastBreak = std::string::npos;
      continue;
    }
    width += g.advance;
  }
  lines.push_back({start, glyphs.size()});

  struct Line {
    size_t from, to;
    int width = 0, ascent = 0, height = 0;
  };
  std::vector<Line> laid;
  // At least as wide as the box, so alignment works against the box even for short lines; a longer
  // unwrapped line widens it.
  int surfaceW = std::max(maxWidth, 1), surfaceH = 0;
  // The label's plain font sets a minimum height, which gives empty lines their space.
  TTF_Font* base = FontFor(font, static_cast<int>(std::lround(size * unit)), 0, false);
  if (!base) base = glyphs.front().font;
  for (auto [from, to] : lines) {
    Line l{from, to};
    while (l.to > l.from && glyphs[l.to - 1].cp == ' ') --l.to;  // no trailing spaces in the width
    l.ascent = TTF_FontAscent(base);
    int descent = -TTF_FontDescent(base);
    for (size_t k = l.from; k < l.to; ++k) {
      l.width += glyphs[k].advance;
      l.ascent = std::max(l.ascent, TTF_FontAscent(glyphs[k].font));
      descent = std::max(descent, -TTF_FontDescent(glyphs[k].font));
    }
    // Taller fallback glyphs may need more than the base font's skip: skip 20 with ascent 18 and
    // descent 6 gives 24, and line spacing 1.5 makes it 36.
    const int skip = std::max(TTF_FontLineSkip(base), l.ascent + descent);
    l.height = static_cast<int>(std::lround(static_cast<float>(skip) * (lineSpacing > 0 ? lineSpacing : 1)));
    surfaceW = std::max(surfaceW, l.width);
    surfaceH += l.height;
    laid.push_back(l);
  }
  SDL_Surface* out =
      SDL_CreateRGBSurfaceWithFormat(0, surfaceW, std::max(surfaceH, 1), 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return {};
  SDL_FillRect(out, nullptr, 0);

  // Runs of one font and style, rendered white and copied in their colour where they cover.
  int y = 0;
  for (const Line& l : laid) {
    // A 120 pixel line on a 200 pixel surface starts at 0, 40 or 80 for alignX 0, 0.5 or 1.
    int x = static_cast<int>(std::lround(static_cast<float>(surfaceW - l.width) * alignX));
    for (size_t k = l.from; k < l.to;) {
      size_t e = k;
      std::string piece;
      int pieceWidth = 0;
      while (e < l.to && glyphs[e].font == glyphs[k].font && glyphs[e].run == glyphs[k].run) {
        piece += glyphs[e].bytes;
        pieceWidth += glyphs[e].advance;
        ++e;
      }
      const TextRun& run = *glyphs[k].run;
      if (SDL_Surface* s = TTF_RenderUTF8_Blended(glyphs[k].font, piece.c_str(), {255, 255, 255, 255})) {
        // RGBA32 fixes the byte order in memory, so alpha is byte 3 of each pixel on any platform.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (rgba) {
          // Puts all fonts of a line on one baseline: a font with ascent 14 in a line of ascent 18
          // starts 4 pixels lower.
          const int top = y + l.ascent - TTF_FontAscent(glyphs[k].font);
          const auto r8 = static_cast<Uint8>(std::clamp(run.color.r, 0.f, 1.f) * 255 + 0.5f);
          const auto g8 = static_cast<Uint8>(std::clamp(run.color.g, 0.f, 1.f) * 255 + 0.5f);
          const auto b8 = static_cast<Uint8>(std::clamp(run.color.b, 0.f, 1.f) * 255 + 0.5f);
          const float a = std::clamp(run.color.a, 0.f, 1.f);
          for (int py = 0; py < rgba->h; ++py) {
            const int oy = top + py;
            if (oy < 0 || oy >= out->h) continue;
            const auto* src =
                static_cast<const Uint8*>(rgba->pixels) + static_cast<ptrdiff_t>(py) * rgba->pitch;
            auto* dst = static_cast<Uint8*>(out->pixels) + static_cast<ptrdiff_t>(oy) * out->pitch;
            for (int px = 0; px < rgba->w; ++px) {
              const int ox = x + px;
              if (ox < 0 || ox >= out->w) continue;
              const auto alpha = static_cast<Uint8>(static_cast<float>(src[px * 4 + 3]) * a + 0.5f);
              Uint8* d = dst + ox * 4;
              // The stronger coverage wins, so the transparent margin of one piece can't erase a
              // neighbour it overlaps.
              if (alpha > d[3]) d[0] = r8, d[1] = g8, d[2] = b8, d[3] = alpha;
            }
          }
          SDL_FreeSurface(rgba);
        }
      }
      x += pieceWidth;
      k = e;
    }
    y += l.height;
  }
  Laid result;
  result.texture = SDL_CreateTextureFromSurface(renderer_, out);
  result.width = out->w;
  result.height = out->h;
  SDL_FreeSurface(out);
  if (result.texture) SDL_SetTextureBlendMode(result.texture, SDL_BLENDMODE_BLEND);
  texts_[key] = {result, Ref<Font>(const_cast<Font*>(font)), true};
  return result;
}

// Clears each surviving entry's mark, so a label must pass through Layout again before the next
// call to keep its texture. Fonts are not dropped here.
void SdlText::EndFrame() {
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (!it->second.used) {
      if (it->second.laid.texture) SDL_DestroyTexture(it->second.laid.texture);
      it = texts_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace engine
