// The demo on screens of the reference shape but fewer pixels: every screen scales with the
// screen, so a smaller frame is the reference frame scaled down, not a crop of it with the
// screens at full size on top of each other.
#ifdef BRIX_HAVE_SDL_RENDERER
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;

const std::string kPlayer = std::string(BRIX_BINARY_DIR) + "/apps/brix-player";

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // row by row from the top
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

Image Load(const std::string& png) {
  Image out;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return out;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  out.w = s->w;
  out.h = s->h;
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
    out.rgb.insert(out.rgb.end(), row, row + s->w * 3);
  }
  SDL_FreeSurface(s);
  return out;
}

// `big` averaged down to w x h, each pixel over the area of the big frame it covers.
Image ScaleDown(const Image& big, int w, int h) {
  Image out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
  const double fx = static_cast<double>(big.w) / w, fy = static_cast<double>(big.h) / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(x * fx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * fx));
      const int y0 = static_cast<int>(y * fy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * fy));
      int sum[3] = {0, 0, 0}, n = 0;
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += big.At(xx, yy)[c];
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(sum[c] / n);
    }
  return out;
}

// The share of the small frame's pixels that no pixel of the scaled-down big frame within one
// pixel comes near: text drawn at another size moves by a pixel here and there, a screen drawn at
// the wrong size or place differs over whole areas.
double Differing(const Image& scaled, const Image& small) {
  size_t off = 0;
  for (int y = 0; y < small.h; ++y)
    for (int x = 0; x < small.w; ++x) {
      int best = 1 << 20;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = std::clamp(x + dx, 0, small.w - 1), sy = std::clamp(y + dy, 0, small.h - 1);
          int d = 0;
          for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(scaled.At(sx, sy)[c] - small.At(x, y)[c]));
          best = std::min(best, d);
        }
      off += best > 48;
    }
  return static_cast<double>(off) / (static_cast<double>(small.w) * small.h);
}

TEST(Screens, TheDemoAtFewerPixelsOfTheSameShapeIsTheReferenceFrameScaledDown) {
  char tmpl[] = "/tmp/brix-screens-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string root = tmpl;
  // Frame 2 shows the start screen; by frame 60 the game's three screens are open. The iPhone
  // start copies the content within one frame, so every size reaches the game on the same frame.
  const char* frames[] = {"2", "60"};
  auto shoot = [&](const std::string& size) {
    const std::string data = root + "/data-" + size;
    const std::string cmd = "'" + kPlayer + "' --platform iphone --data '" + data +
                            "' --frames 60 --fast --quiet " + "--screen " + size + " --png '" + root + "/" +
                            size + ".png' --png-at 2,60 >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(shoot("1080x1920"), 0);
  for (const std::string size : {"720x1280", "540x960"}) {
    ASSERT_EQ(shoot(size), 0) << size;
    for (const char* f : frames) {
      const Image big = Load(root + "/1080x1920-" + f + ".png");
      const Image small = Load(root + "/" + size + "-" + f + ".png");
      ASSERT_EQ(big.w, 1080) << f;
      ASSERT_EQ(small.w * 1920, small.h * 1080) << size << " frame " << f;
      const double differing = Differing(ScaleDown(big, small.w, small.h), small);
      EXPECT_LT(differing, 0.03) << size << " frame " << f << ": " << differing * 100
                                 << "% of the pixels differ from the reference frame scaled down (" << root
                                 << ")";
    }
  }
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
#endif
