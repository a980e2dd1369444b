// Animated WebP: RIFF, "WEBP", VP8X with the animation flag and the canvas
// size, ANIM (background colour, loop count), then one ANMF chunk a frame
// (x and y halved, width and height less one, duration, flags, then the
// frame's own image chunks). The frames' images are lossless VP8L streams
// from FreeImage's WebP encoder, so each is exactly its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

void put24le(File &b, uint32_t v) {
  for (int i = 0; i < 3; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void chunk(File &b, const char *id, const File &data) {
  b.insert(b.end(), id, id + 4);
  put_le32(b, uint32_t(data.size()));
  put(b, data);
  if (data.size() % 2) b.push_back(0);
}

// The image chunks of a lossless WebP of the picture (what follows "WEBP"),
// its top-left pixel transparent when `alpha`.
File image_chunks(const Picture &p, bool alpha = false) {
  const int bytes = alpha ? 4 : 3;
  FIBITMAP *dib = FreeImage_Allocate(p.width, p.height, 8 * bytes);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      BYTE *q = FreeImage_GetScanLine(dib, p.height - 1 - y) + bytes * x;
      q[FI_RGBA_RED] = p.at(x, y).r, q[FI_RGBA_GREEN] = p.at(x, y).g, q[FI_RGBA_BLUE] = p.at(x, y).b;
      if (alpha) q[FI_RGBA_ALPHA] = x == 0 && y == 0 ? 0 : 255;
    }
  FIMEMORY *memory = FreeImage_OpenMemory();
  EXPECT_TRUE(FreeImage_SaveToMemory(FIF_WEBP, dib, memory, WEBP_LOSSLESS));
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  File out(data + 12, data + size);
  FreeImage_CloseMemory(memory);
  return out;
}

struct Frame {
  int x, y;
  Picture picture;
  bool alpha = false, blend = false;
};

File animation(int width, int height, const std::vector<Frame> &frames) {
  File vp8x = {0x02, 0, 0, 0};  // animation
  put24le(vp8x, width - 1);
  put24le(vp8x, height - 1);
  File anim = {0xff, 0xff, 0xff, 0xff, 0, 0};  // white background, looping for ever
  File body = {'W', 'E', 'B', 'P'};
  chunk(body, "VP8X", vp8x);
  chunk(body, "ANIM", anim);
  for (const Frame &f : frames) {
    File anmf;
    put24le(anmf, f.x / 2);
    put24le(anmf, f.y / 2);
    put24le(anmf, f.picture.width - 1);
    put24le(anmf, f.picture.height - 1);
    put24le(anmf, 100);
    anmf.push_back(f.blend ? 0 : 0x02);  // blending or not, no disposal
    put(anmf, image_chunks(f.picture, f.alpha));
    chunk(body, "ANMF", anmf);
  }
  File b = {'R', 'I', 'F', 'F'};
  put_le32(b, uint32_t(body.size()));
  put(b, body);
  return b;
}

Picture stripes(int width, int height, uint8_t shade) {
  return picture(width, height, [=](int x, int y) {
    return Rgb{uint8_t(shade + 10 * x), uint8_t(200 - 30 * y), shade};
  });
}

}  // namespace

// The first frame is the texture when it covers the canvas, whatever frames
// follow; a first frame smaller than the canvas, or off its corner, is
// refused (the rest of the canvas is a background players choose).
TEST_F(GLTest, ImageWebpAnimationLoadsItsFirstFrame) {
  if (!FreeImage_FIFSupportsReading(FIF_WEBP) || !FreeImage_FIFSupportsWriting(FIF_WEBP)) {
    GTEST_SKIP() << "this FreeImage has no WebP codec (the loader gives 0 for every WebP here)";
  }
  const Picture first = stripes(8, 4, 40), second = stripes(8, 4, 120), small = stripes(4, 2, 90);
  expect_loads({
      {"one_frame.webp", animation(8, 4, {{0, 0, first}}), first},
      {"two_frames.webp", animation(8, 4, {{0, 0, first}, {0, 0, second}}), first},
      {"small_second_frame.webp", animation(8, 4, {{0, 0, first}, {2, 2, small}}), first},
      {"small_first_frame.webp", animation(8, 4, {{0, 0, small}, {0, 0, second}}), {}},
      {"first_frame_off_the_corner.webp", animation(8, 4, {{2, 0, stripes(6, 4, 40)}}), {}},
      {"no_frame.webp", animation(8, 4, {}), {}},
  });
}

// A first frame with alpha blended over the canvas shows the background
// where it is transparent, and is refused; one that replaces the canvas, or
// has no alpha, is the picture.
TEST(ImageWebp, FirstFrameWithAlphaBlendedOverTheBackgroundIsRefused) {
  if (!FreeImage_FIFSupportsWriting(FIF_WEBP)) GTEST_SKIP() << "this FreeImage has no WebP codec";
  const Picture p = stripes(8, 4, 40);
  EXPECT_TRUE(plans(FIF_WEBP, animation(8, 4, {{0, 0, p, true, false}})));
  EXPECT_TRUE(plans(FIF_WEBP, animation(8, 4, {{0, 0, p, false, true}})));
  EXPECT_FALSE(plans(FIF_WEBP, animation(8, 4, {{0, 0, p, true, true}})));
}
