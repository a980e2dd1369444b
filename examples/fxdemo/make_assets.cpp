// Writes the demo's sprites into a directory (the committed copies live in
// examples/fxdemo/assets). Everything is computed, so the images are the
// project's own and the output is the same on every run. Pure black is the
// libraries' transparent colour key: the sprites keep it outside their shapes
// and the solid textures avoid it.
//
//   fxdemo_make_assets DIR
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct Rgb {
  float r, g, b;
};

// Small deterministic hash noise in [0, 1).
float hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0f;
}

float smooth_noise(float x, float y, int seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
  float c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Wrapping noise for tiling textures: the lattice repeats every `period` cells.
float tiled_noise(float x, float y, int period, int seed) {
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto h = [&](int i, int j) { return hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
  float a = h(ix, iy), b = h(ix + 1, iy), c = h(ix, iy + 1), d = h(ix + 1, iy + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

uint8_t byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Writes a 24-bit PNG; pixel(x, y) is asked with y = 0 at the top of the picture.
bool write(const std::string &path, int w, int h, const std::function<Rgb(int, int)> &pixel) {
  FIBITMAP *bmp = FreeImage_Allocate(w, h, 24);
  if (!bmp) return false;
  for (int y = 0; y < h; ++y) {
    BYTE *row = FreeImage_GetScanLine(bmp, h - 1 - y);  // FreeImage rows run bottom-up
    for (int x = 0; x < w; ++x) {
      Rgb c = pixel(x, y);
      row[x * 3 + FI_RGBA_RED] = byte(c.r);
      row[x * 3 + FI_RGBA_GREEN] = byte(c.g);
      row[x * 3 + FI_RGBA_BLUE] = byte(c.b);
    }
  }
  bool ok = FreeImage_Save(FIF_PNG, bmp, path.c_str(), PNG_Z_BEST_COMPRESSION) != 0;
  FreeImage_Unload(bmp);
  std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", path.c_str(), w, h);
  return ok;
}

// A round sprite: intensity f(d, dx, dy) in [0, 1] times a colour; exact black
// where the intensity rounds to nothing, so the colour key cuts the shape out.
std::function<Rgb(int, int)> sprite(Rgb colour, std::function<float(float, float, float)> f) {
  return [=](int x, int y) {
    float dx = x - 15.5f, dy = y - 15.5f, d = std::sqrt(dx * dx + dy * dy);
    float v = std::clamp(f(d, dx, dy), 0.0f, 1.0f);
    if (v < 0.02f) return Rgb{0, 0, 0};
    return Rgb{colour.r * v, colour.g * v, colour.b * v};
  };
}

const char *const kLogo[8] = {
    " ######  ##  ## ", " ##      ##  ## ", " ##       ####  ", " #####     ##   ",
    " ##       ####  ", " ##      ##  ## ", " ##      ##  ## ", "                ",
};

bool logo_cell(int cx, int cy) { return cx >= 0 && cx < 16 && cy >= 0 && cy < 8 && kLogo[cy][cx] == '#'; }

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  FreeImage_Initialise(FALSE);
  bool ok = true;

  ok &= write(dir + "spark.png", 32, 32, sprite({255, 214, 140}, [](float d, float, float) {
                float v = std::max(0.0f, 1.0f - d / 15.0f);
                return v * v * 1.3f;
              }));
  ok &= write(dir + "star.png", 32, 32, sprite({150, 200, 255}, [](float d, float dx, float dy) {
                float v = std::max(0.0f, 1.0f - d / 15.5f);
                float arms = std::max(std::exp(-std::fabs(dx) / 1.6f), std::exp(-std::fabs(dy) / 1.6f));
                return v * (0.15f + arms) * 1.2f;
              }));
  ok &= write(dir + "ring.png", 32, 32, sprite({255, 110, 210}, [](float d, float, float) {
                float k = (d - 10.5f) / 2.4f;
                return std::exp(-k * k);
              }));
  ok &= write(dir + "smoke.png", 32, 32, [](int x, int y) {
    float dx = x - 15.5f, dy = y - 15.5f, d = std::sqrt(dx * dx + dy * dy);
    float v = std::max(0.0f, 1.0f - d / 15.0f);
    v *= 0.55f + 0.45f * smooth_noise(x / 5.0f, y / 5.0f, 7);
    if (v < 0.03f) return Rgb{0, 0, 0};
    return Rgb{120 * v + 20, 130 * v + 20, 150 * v + 24};
  });

  // Bricks: a tiling colour texture for the mesh and the texture panel.
  ok &= write(dir + "tile.png", 64, 64, [](int x, int y) {
    int row = y / 16, bx = (x + (row % 2) * 16) % 64, col = bx / 32;
    bool mortar = (y % 16) < 2 || (bx % 32) < 2;
    float n = tiled_noise(x / 4.0f, y / 4.0f, 16, 3);
    if (mortar) return Rgb{200 + 20 * n, 196 + 20 * n, 180 + 20 * n};
    float shade = 0.75f + 0.25f * hash(col, row, 11) + 0.15f * (n - 0.5f);
    return Rgb{190 * shade, 86 * shade, 52 * shade};
  });
  // Grey cloud for modulating a second texture unit; never black.
  ok &= write(dir + "detail.png", 64, 64, [](int x, int y) {
    float n = 0.6f * tiled_noise(x / 8.0f, y / 8.0f, 8, 5) + 0.4f * tiled_noise(x / 4.0f, y / 4.0f, 16, 6);
    float v = 150 + 105 * n;
    return Rgb{v, v, v};
  });
  // Letters on pure black with a dark red drop shadow: the black disappears
  // under the colour key, the shadow stays.
  ok &= write(dir + "logo.png", 64, 32, [](int x, int y) {
    int cx = x / 4, cy = y / 4;
    if (logo_cell(cx, cy)) {
      float t = y / 28.0f;
      return Rgb{255, 230 - 150 * t, 60 - 40 * t};
    }
    if (logo_cell((x - 3) / 4, (y - 3) / 4) && x >= 3 && y >= 3) return Rgb{90, 16, 12};
    return Rgb{0, 0, 0};
  });
  // An 8 x 8 checker that shows the filter modes when it is magnified.
  ok &= write(dir + "checker.png", 8, 8, [](int x, int y) {
    return ((x + y) % 2) ? Rgb{40, 220, 230} : Rgb{240, 60, 170};
  });

  FreeImage_DeInitialise();
  return ok ? 0 : 1;
}
