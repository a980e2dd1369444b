// Image files through FreeImage, and the conversion of FreeImage bitmaps to
// the library's RGBA layout: turned by 180 degrees, black as the colour key.
#include <GL/glew.h>
// GLU after GLEW. The test uses GLU itself, which also makes the executable
// load libGLU, where the recorder forwards the library's GLU calls.
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "frame/cpu.h"
#include "fx.h"
#include "gl_context.h"
#include "glu_chain.h"
#include "recorder.h"
#include "texture/image.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using rec::call;
using namespace texture_test;

namespace {

// The per-pixel conversion, asking FreeImage for each pixel's colour: output
// pixel (x, y) is bitmap pixel (width - 1 - x, height - 1 - y); a pixel whose
// colour FreeImage does not report stays black.
std::vector<uint8_t> per_pixel(FIBITMAP *dib, unsigned width, unsigned height) {
  std::vector<uint8_t> out(size_t{width} * height * 4);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      RGBQUAD c{};
      FreeImage_GetPixelColor(dib, width - 1 - x, height - 1 - y, &c);
      uint8_t *p = &out[(size_t{y} * width + x) * 4];
      p[0] = c.rgbRed;
      p[1] = c.rgbGreen;
      p[2] = c.rgbBlue;
      p[3] = (c.rgbRed | c.rgbGreen | c.rgbBlue) ? 255 : 0;
    }
  }
  return out;
}

// What the conversion gives for a picture listed top row first: each row
// mirrored left to right, alpha from the colour key.
std::vector<Rgba8> turned(int width, int height, const std::vector<Rgba8> &picture) {
  std::vector<Rgba8> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Rgba8 p = picture[y * width + (width - 1 - x)];
      p.a = (p.r | p.g | p.b) ? 255 : 0;
      out.push_back(p);
    }
  }
  return out;
}

// Convert_Bitmap through the export; the caller owns and frees the buffer.
std::vector<Rgba8> convert(FIBITMAP *dib, unsigned width, unsigned height) {
  const intptr_t buffer = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), width, height);
  if (buffer == 0) return {};
  std::vector<Rgba8> out(size_t{width} * height);
  std::memcpy(out.data(), reinterpret_cast<void *>(buffer), out.size() * 4);
  std::free(reinterpret_cast<void *>(buffer));
  return out;
}

std::vector<Rgba8> client_copy(ofx_handle t) {
  const Record &r = record(t);
  std::vector<Rgba8> out(size_t(r.width) * r.height);
  std::memcpy(out.data(), r.pixels, out.size() * 4);
  return out;
}

GLint level_int(int level, GLenum what) {
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &v);
  return v;
}

constexpr Rgba8 A{200, 10, 10, 255}, B{10, 200, 10, 255}, C{10, 10, 200, 255}, D{200, 200, 10, 255};

}  // namespace

// GL is told the chain's depth (GL_TEXTURE_MAX_LEVEL) just before the
// glTexImage2D that gives level 0 its chain's size, so that it sizes the
// storage for the whole chain once: before the picture's own level 0 where GLU
// keeps that size, after it where GLU rescales. GL's default comes back before
// Texture_Load returns.
TEST_F(GLTest, ChainDepthIsToldBeforeLevelZeroAndTakenBack) {
  fx::Texture_InitSystem();
  struct Case {
    int width, height;
    int levels;          // of the chain; 0: no hint
    bool before_level0;  // the hint precedes the picture's own level 0
  };
  ImageDir dir;
  for (const Case c : {Case{4, 4, 2, true}, Case{256, 64, 8, true}, Case{1000, 700, 10, false}, Case{3, 2, 2, false},
                       Case{1, 1, 0, false}}) {
    const std::vector<Rgba8> picture(size_t(c.width) * c.height, A);
    const std::string file = dir.save(bitmap_of(c.width, c.height, 24, picture), FIF_PNG, "depth.png");
    rec::start();
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    const rec::Calls calls = rec::take();
    ASSERT_NE(t, 0) << c.width << " x " << c.height;
    const rec::Calls hints = rec::only(calls, {"glTexParameteri"});
    if (c.levels == 0) {
      EXPECT_TRUE(hints.empty()) << c.width << " x " << c.height;
    } else {
      ASSERT_EQ(hints, rec::calls({call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, c.levels),
                                   call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000)}))
          << c.width << " x " << c.height;
      const auto hint = std::find(calls.begin(), calls.end(), hints[0]);
      const auto level0 = std::find(
          calls.begin(), calls.end(),
          call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rec::ptr));
      ASSERT_NE(level0, calls.end()) << c.width << " x " << c.height;
      EXPECT_EQ(hint < level0, c.before_level0) << c.width << " x " << c.height;
    }
    GLint max_level = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
    EXPECT_EQ(max_level, 1000) << c.width << " x " << c.height;
  }
}

TEST_F(GLTest, LoadedTwoByTwoPictureIsTurnedOnBothAxes) {
  fx::Texture_InitSystem();
  const std::vector<Rgba8> picture = {A, B, C, D};  // top row A B, bottom row C D
  ImageDir dir;
  struct Case {
    FREE_IMAGE_FORMAT format;
    const char *file;
    int bpp;
  };
  for (const Case &c :
       {Case{FIF_PNG, "abcd.png", 24}, Case{FIF_BMP, "abcd.bmp", 24}, Case{FIF_PNG, "abcd32.png", 32}}) {
    const std::string file = dir.save(bitmap_of(2, 2, c.bpp, picture), c.format, c.file);
    glDisable(GL_TEXTURE_2D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    rec::start();
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    rec::Calls calls = rec::take();
    ASSERT_NE(t, 0) << c.file;
    const Record &r = record(t);
    // Level 0 first, then GLU's chain from the same size; then the check
    // that GL holds every level, which never takes the host's GL errors.
    const std::string glu = fxtest::glu_chain_calls(2, 2, 2, 2).at(0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), glu), calls.end()) << c.file;
    EXPECT_EQ(
        std::find_if(calls.begin(), calls.end(), [](const std::string &s) { return s.rfind("glGetError", 0) == 0; }),
        calls.end())
        << c.file;
    // One load asks for GL's version once.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), call("glGetString", GL_VERSION)), 1) << c.file;
    // The chain's depth goes to GL before level 0 (GL_TEXTURE_MAX_LEVEL, taken
    // back once GLU is done), so that GL sizes the storage once.
    calls.resize(std::min<size_t>(calls.size(), 7));
    EXPECT_EQ(
        calls,
        rec::calls({call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr), call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1),
                    call("glGenTextures", 1, rec::ptr), call("glBindTexture", GL_TEXTURE_2D, r.glTexture),
                    call("glGetString", GL_VERSION), call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1),
                    call("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rec::ptr)}))
        << c.file;

    struct Pick {
      int x, y;
      Rgba8 from;
    };
    for (const Pick &p : {Pick{0, 0, B}, Pick{1, 0, A}, Pick{0, 1, D}, Pick{1, 1, C}}) {
      EXPECT_EQ(fx::Texture_PickRed(t, p.x, p.y), p.from.r) << c.file << " at " << p.x << ", " << p.y;
      EXPECT_EQ(fx::Texture_PickGreen(t, p.x, p.y), p.from.g) << c.file << " at " << p.x << ", " << p.y;
      EXPECT_EQ(fx::Texture_PickBlue(t, p.x, p.y), p.from.b) << c.file << " at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(fx::Texture_Width(t), 2);
    EXPECT_EQ(fx::Texture_Height(t), 2);
    EXPECT_EQ(r.uploadPixels, nullptr);
    EXPECT_EQ(r.blend, 0);
    EXPECT_EQ(r.filter, 1);
    EXPECT_EQ(r.name, 0);

    // GL holds the converted pixels; the new texture stays bound, texturing
    // stays as it was and the unpack alignment stays at 1.
    EXPECT_EQ(static_cast<GLuint>(get_int(GL_TEXTURE_BINDING_2D)), r.glTexture);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(get_int(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(level_int(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    EXPECT_EQ(level_int(1, GL_TEXTURE_WIDTH), 1) << "mipmap chain";
    EXPECT_EQ(level0(r.glTexture, 2, 2), client_copy(t));
    const GLenum error = glGetError();
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << gluErrorString(error);
  }
}

// What a host sees of a file's picture, w x h with (0, 0) its top-left pixel:
// pick (w - 1 - x, y) is picture pixel (x, y); Render_QuadFast shows it
// upright and unmirrored, Render_Quad upside down.
TEST_F(GLTest, LoadedPictureInPicksAndOnScreen) {
  ASSERT_EQ(fx::glInitExt(), 1);
  fx::Texture_InitSystem();
  constexpr int w = 4, h = 2, cell = 16;
  const std::vector<Rgba8> picture = {
      A, B, C, D, {10, 200, 200, 255}, {200, 10, 200, 255}, {90, 90, 90, 255}, {250, 250, 250, 255}};
  ImageDir dir;
  const ofx_handle t = held(fx::Texture_Load(dir.save(bitmap_of(w, h, 24, picture), FIF_PNG, "p.png").c_str()));
  ASSERT_NE(t, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba8 &p = picture[y * w + x];
      const Rgba8 got{uint8_t(fx::Texture_PickRed(t, w - 1 - x, y)), uint8_t(fx::Texture_PickGreen(t, w - 1 - x, y)),
                      uint8_t(fx::Texture_PickBlue(t, w - 1 - x, y)), 255};
      EXPECT_EQ(got, p) << "picture pixel " << x << ", " << y;
    }
  }

  fxtest::ortho_host_pixels();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  fx::Texture_Filter(t, 0);
  fx::Texture_Activate(t, 0);
  fx::Render_Begin();
  fx::Render_QuadFast(0, 0, w * cell, h * cell);
  fx::Render_End();
  fx::Render_Quad(100, 0, w * cell, h * cell);
  fx::Texture_Off(t, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int hx = x * cell + cell / 2, hy = y * cell + cell / 2;
      const fxtest::Rgba fast = fxtest::read_pixel(hx, fxtest::kHeight - 1 - hy);
      const fxtest::Rgba quad = fxtest::read_pixel(100 + hx, fxtest::kHeight - 1 - hy);
      EXPECT_EQ((Rgba8{fast.r, fast.g, fast.b, 255}), picture[y * w + x]) << "QuadFast at cell " << x << ", " << y;
      EXPECT_EQ((Rgba8{quad.r, quad.g, quad.b, 255}), picture[(h - 1 - y) * w + x])
          << "Quad at cell " << x << ", " << y;
    }
  }
}

TEST_F(GLTest, BlackIsTheColourKeyAndImageAlphaPlaysNoPart) {
  fx::Texture_InitSystem();
  const std::vector<Rgba8> picture = {{0, 0, 0, 255}, {1, 0, 0, 255}, {40, 80, 120, 128}, {0, 0, 0, 0}};
  ImageDir dir;
  for (const char *name : {"key.png", "key.bmp"}) {
    const FREE_IMAGE_FORMAT format = std::strstr(name, ".png") ? FIF_PNG : FIF_BMP;
    const std::string file = dir.save(bitmap_of(4, 1, 32, picture), format, name);
    const ofx_handle t = held(fx::Texture_LoadAdv(file.c_str(), 99));
    ASSERT_NE(t, 0) << name;
    EXPECT_EQ(client_copy(t), (std::vector<Rgba8>{{0, 0, 0, 0}, {40, 80, 120, 255}, {1, 0, 0, 255}, {0, 0, 0, 0}}))
        << name;
    EXPECT_EQ(fx::Texture_PickAlpha(t, 0, 0), 1.0f);
  }
}

TEST_F(GLTest, FilesThatCannotBeLoadedGiveZeroAndNoGLCall) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const std::string unknown = dir.path("picture.xyz");
  std::filesystem::copy_file(dir.save(bitmap_of(2, 2, 24, {A, B, C, D}), FIF_BMP, "picture.bmp"), unknown);
  const std::string not_an_image = dir.path("text.png");
  {
    std::FILE *f = std::fopen(not_an_image.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  for (const std::string &file : {dir.path("missing.png"), unknown, not_an_image, std::string()}) {
    rec::start();
    EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << file;
    EXPECT_EQ(fx::Texture_LoadAdv(file.c_str(), 0), 0) << file;
    EXPECT_EQ(rec::take(), rec::Calls{}) << file;
  }
  EXPECT_EQ(fx::Texture_Load(nullptr), 0);
}

TEST_F(GLTest, ImagesLargerThanGLCanHoldGiveZeroAndNoTexture) {
  // A damaged header can make FreeImage report any size; GLU crashes on some.
  fx::Texture_InitSystem();
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ImageDir dir;
  const std::string wide = dir.save(bitmap_of(max + 1, 1, 24, std::vector<Rgba8>(max + 1, A)), FIF_PNG, "wide.png");
  rec::start();
  EXPECT_EQ(fx::Texture_Load(wide.c_str()), 0);
  EXPECT_EQ(rec::take(), rec::calls({call("glGetIntegerv", GL_MAX_TEXTURE_SIZE, rec::ptr)}));
  // The largest size GL takes still loads.
  const std::string widest = dir.save(bitmap_of(max, 1, 24, std::vector<Rgba8>(max, A)), FIF_PNG, "widest.png");
  EXPECT_NE(held(fx::Texture_Load(widest.c_str())), 0);
}

// Every way of converting a row that this processor runs, called inside the
// test: what the processor policy picks at each level up to the widest (the
// plain loop, SSSE3's and AVX2's), through its test limit.
struct RowPath {
  const char *name;
  ofx::texture::RowConversion rows;
};

std::vector<RowPath> row_paths() {
  static const char *const names[ofx::cpu::kLevels] = {"plain", "sse2", "ssse3", "avx", "avx2"};
  std::vector<RowPath> paths;
  for (int l = 0; l <= int(ofx::cpu::supported()); ++l) {
    ofx::cpu::limit(ofx::cpu::Level(l));
    const ofx::texture::RowConversion rows = ofx::texture::rows::choose();
    if (paths.empty() || paths.back().rows != rows) paths.push_back({names[l], rows});
  }
  ofx::cpu::limit(ofx::cpu::Level::avx2);
  EXPECT_EQ(paths.front().rows, ofx::texture::rows::plain);
#if defined(__x86_64__) || defined(__i386__)
  // One loop for each of plain, SSSE3 and AVX2 that the processor has.
  const int widest = int(ofx::cpu::supported());
  EXPECT_EQ(paths.size(), 1u + (widest >= int(ofx::cpu::Level::ssse3)) + (widest >= int(ofx::cpu::Level::avx2)));
#endif
  return paths;
}

// Black with any fourth byte (the key), one channel of 1 in each place (not
// the key), or any bytes.
void random_pixel(BYTE *p, int bpp, std::mt19937 &rng) {
  const unsigned kind = rng() % 5;
  for (int c = 0; c < bpp / 8; ++c) p[c] = kind == 4 ? static_cast<BYTE>(rng()) : 0;
  if (kind >= 1 && kind <= 3) p[kind - 1] = 1;
  if (bpp == 32) p[FI_RGBA_ALPHA] = static_cast<BYTE>(rng());
}

TEST(ConvertBitmap, ScanlinesGiveExactlyThePerPixelBytes) {
  // Each row path, and whichever one the export picks on this machine. The
  // SSSE3 and AVX2 rows take four and eight pixels a step from the right
  // edge, so the widths cover every remainder and the narrowest rows, where
  // the narrower loops finish the row.
  const std::vector<RowPath> paths = row_paths();
  std::mt19937 rng(5);
  std::vector<std::pair<int, int>> sizes = {{37, 23}, {64, 3}, {1024, 2}};
  for (int w = 1; w <= 19; ++w) sizes.push_back({w, 2});
  for (int bpp : {24, 32}) {
    for (auto [w, h] : sizes) {
      FIBITMAP *dib = FreeImage_Allocate(w, h, bpp);
      for (int y = 0; y < h; ++y) {
        // Odd sizes: 24-bit rows carry padding to four bytes, filled too.
        BYTE *line = FreeImage_GetScanLine(dib, y);
        for (unsigned i = 0; i < FreeImage_GetLine(dib); ++i) line[i] = static_cast<BYTE>(rng());
        for (int x = 0; x < w; ++x) random_pixel(line + x * (bpp / 8), bpp, rng);
      }
      // The bitmap's own size, one pixel narrower, and larger than the
      // bitmap (columns and rows beyond it come out transparent black).
      for (auto [cw, ch] : {std::pair{w, h}, std::pair{w - 1, h}, std::pair{w + 5, h + 1}}) {
        if (cw == 0) continue;
        const std::vector<uint8_t> expected = per_pixel(dib, cw, ch);
        for (const RowPath &path : paths) {
          uint8_t *got = ofx::texture::convert_bitmap(dib, cw, ch, path.rows);
          ASSERT_NE(got, nullptr);
          EXPECT_EQ(std::memcmp(got, expected.data(), expected.size()), 0)
              << path.name << ", " << bpp << " bits, " << cw << " x " << ch << " of " << w << " x " << h;
          std::free(got);
        }
        const intptr_t got = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), cw, ch);
        ASSERT_NE(got, 0);
        EXPECT_EQ(std::memcmp(reinterpret_cast<void *>(got), expected.data(), expected.size()), 0)
            << "export, " << bpp << " bits, " << cw << " x " << ch << " of " << w << " x " << h;
        std::free(reinterpret_cast<void *>(got));
      }
      FreeImage_Unload(dib);
    }
  }
}

TEST(ConvertBitmap, RowsReadNothingOutsideThePixels) {
  // Pixels in memory of exactly their size, rows without padding, wrapped by
  // FreeImage without a copy: under AddressSanitizer a row path that reads
  // before a row's first pixel or past its last one fails here.
  std::mt19937 rng(6);
  for (int bpp : {24, 32}) {
    for (int w = 1; w <= 19; ++w) {
      const int h = 2, pitch = w * bpp / 8;
      std::vector<BYTE> bits(static_cast<size_t>(pitch) * h);
      for (int x = 0; x < w * h; ++x) random_pixel(&bits[static_cast<size_t>(x) * (bpp / 8)], bpp, rng);
      FIBITMAP *dib = FreeImage_ConvertFromRawBitsEx(FALSE, bits.data(), FIT_BITMAP, w, h, pitch, bpp, FI_RGBA_RED_MASK,
                                                     FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
      ASSERT_NE(dib, nullptr);
      const std::vector<uint8_t> expected = per_pixel(dib, w, h);
      for (const RowPath &path : row_paths()) {
        uint8_t *got = ofx::texture::convert_bitmap(dib, w, h, path.rows);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::memcmp(got, expected.data(), expected.size()), 0) << path.name << ", " << bpp << " bits, " << w;
        std::free(got);
      }
      FreeImage_Unload(dib);
    }
  }
}

// Each row path writes exactly `count` pixels, the scanline's last first, and
// nothing after them.
TEST(ConvertBitmap, RowPathsWriteTheirPixelsAndNoMore) {
  std::mt19937 rng(7);
  for (const RowPath &path : row_paths()) {
    for (unsigned step : {3u, 4u}) {
      for (uint32_t count = 1; count <= 19; ++count) {
        std::vector<BYTE> line(count * step);
        for (uint32_t x = 0; x < count; ++x) random_pixel(&line[x * step], int(step * 8), rng);
        std::vector<uint8_t> out((count + 1) * 4, 0xA5);
        path.rows(out.data(), line.data(), count, step);
        for (uint32_t x = 0; x < count; ++x) {
          const BYTE *p = &line[(count - 1 - x) * step];
          const bool black = p[FI_RGBA_RED] == 0 && p[FI_RGBA_GREEN] == 0 && p[FI_RGBA_BLUE] == 0;
          const uint8_t want[4] = {p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], uint8_t(black ? 0 : 255)};
          ASSERT_EQ(std::memcmp(&out[x * 4], want, 4), 0)
              << path.name << ", " << step << " bytes, " << count << ", " << x;
        }
        EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), std::vector<uint8_t>(4, 0xA5))
            << path.name << ", " << step << " bytes a pixel, " << count << " pixels: written past them";
      }
    }
  }
}

TEST(ConvertBitmap, DepthsWithoutPerPixelColoursConvertCorrectly) {
  const Rgba8 K{0, 0, 0, 255}, W{255, 255, 255, 255}, R{255, 0, 0, 255}, G{0, 255, 0, 255}, Bl{0, 0, 255, 255};
  // Colour indices for the palettised cases, top row first.
  const std::vector<int> index = {0, 1, 2, 3, 3, 2, 1, 0};
  const RGBQUAD palette[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};  // BGR
  const std::vector<Rgba8> four_colours = {K, R, G, W, W, G, R, K};

  auto palettised = [&](int bpp) {
    FIBITMAP *dib = FreeImage_Allocate(4, 2, bpp);
    const int colours = bpp == 1 ? 2 : 4;
    std::memcpy(FreeImage_GetPalette(dib), palette, sizeof(RGBQUAD) * colours);
    for (int y = 0; y < 2; ++y) {
      BYTE *line = FreeImage_GetScanLine(dib, 1 - y);
      for (int x = 0; x < 4; ++x) {
        const int i = index[y * 4 + x] % colours;
        if (bpp == 1) line[0] |= static_cast<BYTE>(i << (7 - x));
        if (bpp == 4) line[x / 2] |= static_cast<BYTE>(i << (x % 2 ? 0 : 4));
        if (bpp == 8) line[x] = static_cast<BYTE>(i);
      }
    }
    return dib;
  };
  auto two_colours = [&] {
    std::vector<Rgba8> p;
    for (int i : index) p.push_back(i % 2 ? R : K);
    return p;
  };
  auto sixteen = [&](bool r565) {
    FIBITMAP *dib = r565 ? FreeImage_Allocate(4, 2, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK)
                         : FreeImage_Allocate(4, 2, 16, FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK);
    const WORD red = r565 ? FI16_565_RED_MASK : FI16_555_RED_MASK;
    const WORD green = r565 ? FI16_565_GREEN_MASK : FI16_555_GREEN_MASK;
    const WORD blue = r565 ? FI16_565_BLUE_MASK : FI16_555_BLUE_MASK;
    const WORD words[8] = {0, red, green, blue, static_cast<WORD>(red | green | blue), blue, 0, red};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<WORD *>(FreeImage_GetScanLine(dib, 1 - y))[x] = words[y * 4 + x];
    return dib;
  };
  const std::vector<Rgba8> sixteen_picture = {K, R, G, Bl, W, Bl, K, R};
  auto grey16 = [] {
    FIBITMAP *dib = FreeImage_AllocateT(FIT_UINT16, 4, 2);
    const WORD v[8] = {0, 65535, 65535, 0, 0, 0, 65535, 65535};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<WORD *>(FreeImage_GetScanLine(dib, 1 - y))[x] = v[y * 4 + x];
    return dib;
  };
  auto rgb16 = [] {
    FIBITMAP *dib = FreeImage_AllocateT(FIT_RGB16, 4, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(dib, 1 - y))[x] = {static_cast<WORD>(x * 0x4000 + 0x1234),
                                                                             static_cast<WORD>(y ? 0xFFFF : 0), 0};
    return dib;
  };

  struct Case {
    const char *what;
    std::function<FIBITMAP *()> make;
    std::vector<Rgba8> picture;
  };
  const Case cases[] = {
      {"1-bit palette", [&] { return palettised(1); }, two_colours()},
      {"4-bit palette", [&] { return palettised(4); }, four_colours},
      {"8-bit palette", [&] { return palettised(8); }, four_colours},
      {"8-bit greyscale",
       [] {
         FIBITMAP *dib = FreeImage_Allocate(4, 2, 8);  // FreeImage's default palette is a grey ramp
         const BYTE v[8] = {0, 1, 128, 255, 255, 128, 1, 0};
         for (int y = 0; y < 2; ++y) std::memcpy(FreeImage_GetScanLine(dib, 1 - y), v + y * 4, 4);
         return dib;
       },
       {K, {1, 1, 1, 255}, {128, 128, 128, 255}, W, W, {128, 128, 128, 255}, {1, 1, 1, 255}, K}},
      {"16-bit 565", [&] { return sixteen(true); }, sixteen_picture},
      {"16-bit 555", [&] { return sixteen(false); }, sixteen_picture},
      {"16-bit greyscale", grey16, {K, W, W, K, K, K, W, W}},
      {"48-bit RGB",
       rgb16,
       {{0x12, 0, 0, 255},
        {0x52, 0, 0, 255},
        {0x92, 0, 0, 255},
        {0xD2, 0, 0, 255},
        {0x12, 255, 0, 255},
        {0x52, 255, 0, 255},
        {0x92, 255, 0, 255},
        {0xD2, 255, 0, 255}}},
  };
  for (const Case &c : cases) {
    FIBITMAP *dib = c.make();
    EXPECT_EQ(convert(dib, 4, 2), turned(4, 2, c.picture)) << c.what;
    FreeImage_Unload(dib);
  }
}

TEST(ConvertBitmap, SizesBeyondTheBitmapAndInvalidArguments) {
  FIBITMAP *dib = bitmap_of(2, 1, 24, {A, B});
  const Rgba8 none{0, 0, 0, 0};
  // A larger size than the bitmap's: the pixels beyond it are transparent black.
  EXPECT_EQ(convert(dib, 3, 2),
            (std::vector<Rgba8>{none, none, none, none, {B.r, B.g, B.b, 255}, {A.r, A.g, A.b, 255}}));
  // A smaller one reads the bitmap's lower-left corner.
  EXPECT_EQ(convert(dib, 1, 1), (std::vector<Rgba8>{{A.r, A.g, A.b, 255}}));

  const auto h = reinterpret_cast<ofx_handle>(dib);
  EXPECT_EQ(fx::Convert_Bitmap(0, 2, 1), 0);
  EXPECT_EQ(fx::Convert_Bitmap(h, 0, 1), 0);
  EXPECT_EQ(fx::Convert_Bitmap(h, 2, 0), 0);
  EXPECT_EQ(fx::Convert_Bitmap(h, 0xFFFFFFFFu, 0xFFFFFFFFu), 0) << "byte count overflows";
  EXPECT_EQ(fx::Convert_Bitmap(h, 0x80000000u, 0x80000000u), 0) << "byte count overflows";
  // 2^30 x (2^32 - 1) with its spare row is 4 x 2^30 x 2^32 = 2^64 bytes, which
  // wraps to 0 in 64 bits.
  EXPECT_EQ(fx::Convert_Bitmap(h, 0x40000000u, 0xFFFFFFFFu), 0) << "byte count wraps to 0";
  FreeImage_Unload(dib);

  // A bitmap of 16-bit samples loaded for its header alone has no pixels to read.
  FIBITMAP *grey16 = FreeImage_AllocateT(FIT_UINT16, 2, 1);
  FIMEMORY *png = FreeImage_OpenMemory();
  ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, grey16, png));
  FreeImage_Unload(grey16);
  FreeImage_SeekMemory(png, 0, SEEK_SET);
  FIBITMAP *header = FreeImage_LoadFromMemory(FIF_PNG, png, FIF_LOAD_NOPIXELS);
  FreeImage_CloseMemory(png);
  ASSERT_NE(header, nullptr);
  ASSERT_FALSE(FreeImage_HasPixels(header));
  ASSERT_EQ(FreeImage_GetImageType(header), FIT_UINT16);
  EXPECT_EQ(fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(header), 2, 1), 0) << "header only";
  FreeImage_Unload(header);
}
