// DDS: uncompressed layouts of every mask arrangement Direct3D names, each a
// 2 x 2 picture laid out here with its raw pixel words; the colours expected
// are those the masks give, each channel scaled to 8 bits to the nearest
// value (worked out by hand), luminance and alpha alone as grey.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

constexpr uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kRgb = 0x40, kYuv = 0x200, kLuminance = 0x20000;

struct Layout {
  const char *name;
  uint32_t flags, bits, red, green, blue, alpha;
  uint32_t raw[4];  // top row first, left to right
  Picture picture;  // width 0: refused
};

// "DDS ", the 124-byte surface description with its pixel format, then rows
// of `pitch` bytes (0: as long as the pixels), the first 2 x 2 pixels from
// the layout's words and the rest (of a larger size) its first word.
File dds(const Layout &l, uint32_t pitch = 0, size_t cut = 0, uint32_t width = 2, uint32_t height = 2) {
  File b = {'D', 'D', 'S', ' '};
  put_le32(b, 124);
  put_le32(b, 0x1007 | (pitch ? 0x8 : 0));  // caps, height, width, pixel format, pitch
  put_le32(b, height);
  put_le32(b, width);
  put_le32(b, pitch);
  put_le32(b, 0);  // depth
  put_le32(b, 0);  // mipmaps
  for (int i = 0; i < 11; ++i) put_le32(b, 0);
  put_le32(b, 32);
  put_le32(b, l.flags);
  put_le32(b, 0);  // no four-character code
  put_le32(b, l.bits);
  for (uint32_t m : {l.red, l.green, l.blue, l.alpha}) put_le32(b, m);
  put_le32(b, 0x1000);  // a texture
  for (int i = 0; i < 4; ++i) put_le32(b, 0);
  const uint32_t step = l.bits / 8, line = width * step;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t i = 0; i < step; ++i) b.push_back(uint8_t(l.raw[x < 2 && y < 2 ? y * 2 + x : 0] >> (8 * i)));
    for (uint32_t i = line; i < pitch; ++i) b.push_back(0xee);
  }
  b.resize(b.size() - cut);
  return b;
}

Picture two_by_two(Rgb a, Rgb b, Rgb c, Rgb d) { return Picture{2, 2, {a, b, c, d}}; }
Picture greys(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return two_by_two({a, a, a}, {b, b, b}, {c, c, c}, {d, d, d});
}

const Rgb kBlack{0, 0, 0};
const Picture kBytes = two_by_two({200, 10, 30}, kBlack, {1, 2, 3}, {255, 128, 64});
const Picture k565 = two_by_two({255, 0, 0}, {0, 255, 0}, {132, 130, 66}, {0, 0, 8});
const Picture k555 = two_by_two({255, 0, 0}, {0, 255, 0}, {132, 66, 8}, kBlack);
const Picture k444 = two_by_two({136, 0, 0}, {0, 255, 0}, {17, 34, 51}, kBlack);
const Picture k10 = two_by_two({255, 0, 0}, {0, 128, 0}, {0, 0, 1}, kBlack);
const Picture k332 = two_by_two({255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {73, 73, 85});
const Picture kGreys = greys(255, 0, 128, 1);

const std::vector<Layout> &layouts() {
  static const std::vector<Layout> all = {
      {"a8r8g8b8",
       kRgb | kAlphaPixels,
       32,
       0xff0000,
       0xff00,
       0xff,
       0xff000000,
       {0x80c80a1e, 0xff000000, 0x00010203, 0xffff8040},
       kBytes},
      {"x8r8g8b8", kRgb, 32, 0xff0000, 0xff00, 0xff, 0, {0x80c80a1e, 0xff000000, 0x00010203, 0xffff8040}, kBytes},
      {"a8b8g8r8",
       kRgb | kAlphaPixels,
       32,
       0xff,
       0xff00,
       0xff0000,
       0xff000000,
       {0x801e0ac8, 0xff000000, 0x00030201, 0xff4080ff},
       kBytes},
      {"x8b8g8r8", kRgb, 32, 0xff, 0xff00, 0xff0000, 0, {0x801e0ac8, 0xff000000, 0x00030201, 0xff4080ff}, kBytes},
      {"r8g8b8", kRgb, 24, 0xff0000, 0xff00, 0xff, 0, {0xc80a1e, 0, 0x010203, 0xff8040}, kBytes},
      {"b8g8r8", kRgb, 24, 0xff, 0xff00, 0xff0000, 0, {0x1e0ac8, 0, 0x030201, 0x4080ff}, kBytes},
      {"r5g6b5", kRgb, 16, 0xf800, 0x07e0, 0x001f, 0, {0xf800, 0x07e0, 0x8408, 0x0001}, k565},
      {"x1r5g5b5", kRgb, 16, 0x7c00, 0x03e0, 0x001f, 0, {0x7c00, 0x83e0, 0x4101, 0x0000}, k555},
      {"a1r5g5b5", kRgb | kAlphaPixels, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, {0x7c00, 0x83e0, 0x4101, 0x8000}, k555},
      {"a4r4g4b4", kRgb | kAlphaPixels, 16, 0x0f00, 0x00f0, 0x000f, 0xf000, {0xf800, 0x00f0, 0x0123, 0xf000}, k444},
      {"x4r4g4b4", kRgb, 16, 0x0f00, 0x00f0, 0x000f, 0, {0xf800, 0x00f0, 0x0123, 0xf000}, k444},
      {"a2r10g10b10",
       kRgb | kAlphaPixels,
       32,
       0x3ff00000,
       0x000ffc00,
       0x3ff,
       0xc0000000,
       {0x3ff00000, 0x00080000, 0x00000004, 0xc0000000},
       k10},
      {"a2b10g10r10",
       kRgb | kAlphaPixels,
       32,
       0x3ff,
       0x000ffc00,
       0x3ff00000,
       0xc0000000,
       {0x000003ff, 0x00080000, 0x00400000, 0xc0000000},
       k10},
      {"g16r16",
       kRgb,
       32,
       0xffff,
       0xffff0000,
       0,
       0,
       {0x0000ffff, 0xffff0000, 0x80000081, 0},
       two_by_two({255, 0, 0}, {0, 255, 0}, {1, 128, 0}, kBlack)},
      {"r3g3b2", kRgb, 8, 0xe0, 0x1c, 0x03, 0, {0xe0, 0x1c, 0x03, 0x49}, k332},
      {"a8r3g3b2", kRgb | kAlphaPixels, 16, 0xe0, 0x1c, 0x03, 0xff00, {0xffe0, 0x001c, 0x8003, 0x0049}, k332},
      {"l8", kLuminance, 8, 0xff, 0, 0, 0, {0xff, 0x00, 0x80, 0x01}, kGreys},
      {"a8l8", kLuminance | kAlphaPixels, 16, 0xff, 0, 0, 0xff00, {0x00ff, 0xff00, 0x3380, 0x0001}, kGreys},
      {"l16", kLuminance, 16, 0xffff, 0, 0, 0, {0xffff, 0x0000, 0x8000, 0x0081}, kGreys},
      {"a8", kAlpha, 8, 0, 0, 0, 0xff, {0xff, 0x00, 0x80, 0x01}, kGreys},
      // Masks that give no colour by the format's rules.
      {"overlapping_masks", kRgb, 16, 0xf800, 0x0fe0, 0x001f, 0, {0, 0, 0, 0}, {}},
      {"mask_with_a_gap", kRgb, 16, 0xf0f0, 0x0f00, 0x000f, 0, {0, 0, 0, 0}, {}},
      {"mask_past_the_pixel", kRgb, 16, 0x1f0000, 0x07e0, 0x001f, 0, {0, 0, 0, 0}, {}},
      {"alpha_over_colour", kRgb | kAlphaPixels, 16, 0xf800, 0x07e0, 0x001f, 0x0001, {0, 0, 0, 0}, {}},
      {"luminance_without_mask", kLuminance, 8, 0, 0, 0, 0, {0, 0, 0, 0}, {}},
      {"yuv", kYuv, 16, 0xff, 0xff00, 0, 0, {0, 0, 0, 0}, {}},
      {"twelve_bits", kRgb, 12, 0xf00, 0xf0, 0xf, 0, {0, 0, 0, 0}, {}},
  };
  return all;
}

}  // namespace

// The reader's verdict on each layout, and what the decoder gets: a file
// whose rows it reads as bytes blue, green, red (alpha), the file itself
// only when it already is one.
TEST(ImageDds, EveryUncompressedLayoutIsReadByItsMasks) {
  for (const Layout &l : layouts()) {
    ofx::texture::Plan plan;
    const File file = dds(l);
    ASSERT_EQ(plans(FIF_DDS, file, plan), l.picture.width != 0) << l.name;
    if (l.picture.width == 0) continue;
    EXPECT_EQ(plan.width, 2u) << l.name;
    EXPECT_EQ(plan.height, 2u) << l.name;
    const bool as_is =
        std::string(l.name) == "a8r8g8b8" || std::string(l.name) == "x8r8g8b8" || std::string(l.name) == "r8g8b8";
    EXPECT_EQ(plan.rewritten, !as_is) << l.name;
    if (!plan.rewritten) continue;
    const File &copy = plan.bytes;
    ASSERT_EQ(copy.size(), 128u + 16) << l.name;
    EXPECT_EQ(copy[80] | copy[81] << 8, kRgb | kAlphaPixels) << l.name;
    EXPECT_EQ(copy[88], 32) << l.name;
    for (int i = 0; i < 4; ++i) {  // bytes blue, green, red of the picture
      const Rgb &c = l.picture.rgb[size_t(i)];
      const uint8_t *p = copy.data() + 128 + 4 * i;
      EXPECT_EQ((Rgb{p[2], p[1], p[0]}), c) << l.name << " pixel " << i;
    }
  }
}

// Every layout through Texture_Load, rows with a pitch of their own too, and
// files cut inside their last row; and a grey 4 x 6, a size GLU rescales.
TEST_F(GLTest, ImageDdsLayoutsLoadWithTheColoursTheirMasksGive) {
  std::vector<Case> cases;
  const Layout grey{"l8", kLuminance, 8, 0xff, 0, 0, 0, {0xb6, 0xb6, 0xb6, 0xb6}, {}};
  cases.push_back({"grey_4x6.dds", dds(grey, 0, 0, 4, 6), picture(4, 6, [](int, int) { return Rgb{182, 182, 182}; })});
  for (const Layout &l : layouts()) {
    cases.push_back({std::string(l.name) + ".dds", dds(l), l.picture});
    if (l.picture.width == 0) continue;
    cases.push_back({std::string(l.name) + "_pitch.dds", dds(l, 2 * (l.bits / 8) + 3), l.picture});
    cases.push_back({std::string(l.name) + "_cut.dds", dds(l, 0, 1), {}});
  }
  expect_loads(cases);
}
