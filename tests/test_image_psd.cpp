// PSD merged images with more channels than their colour mode uses, and
// indexed pictures whose pixels must index their colour count. Fixtures are
// laid out here: the 26-byte header, the colour mode data (an indexed
// palette as 256 reds, greens, blues), resources, an empty layer section,
// then the channels' rows raw or in PackBits (runs of two or more as
// repeats, the rest as literals). Expected pixels follow from the mode:
// RGB as it stands, CMYK inks stored inverted, a palette's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

using Plane = std::vector<uint8_t>;  // one channel, top row first

File packbits(const uint8_t *row, size_t n) {
  File out;
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.insert(out.end(), {uint8_t(257 - run), row[i]});
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < n && literal < 128 && (i + literal + 1 >= n || row[i + literal] != row[i + literal + 1]))
      ++literal;
    out.push_back(uint8_t(literal - 1));
    out.insert(out.end(), row + i, row + i + literal);
    i += literal;
  }
  return out;
}

File resource(uint16_t id, uint16_t value) {
  File b = {'8', 'B', 'I', 'M'};
  put_be16(b, id);
  put_be16(b, 0);  // empty name
  put_be32(b, 2);
  put_be16(b, value);
  return b;
}

File psd(int mode, int width, int height, const std::vector<Plane> &planes, bool rle, const File &palette = {},
         const File &resources = {}) {
  File b = {'8', 'B', 'P', 'S'};
  put_be16(b, 1);
  b.resize(b.size() + 6, 0);
  put_be16(b, uint32_t(planes.size()));
  put_be32(b, height);
  put_be32(b, width);
  put_be16(b, 8);
  put_be16(b, mode);
  if (mode == 2) {
    put_be32(b, 768);
    for (int c = 0; c < 3; ++c)
      for (size_t i = 0; i < 256; ++i) b.push_back(3 * i + c < palette.size() ? palette[3 * i + c] : 0);
  } else {
    put_be32(b, 0);
  }
  put_be32(b, uint32_t(resources.size()));
  put(b, resources);
  put_be32(b, 0);  // layers and masks
  put_be16(b, rle ? 1 : 0);
  if (!rle) {
    for (const Plane &p : planes) put(b, p);
    return b;
  }
  std::vector<File> rows;
  for (const Plane &p : planes)
    for (int y = 0; y < height; ++y) rows.push_back(packbits(p.data() + size_t(y) * width, size_t(width)));
  for (const File &r : rows) put_be16(b, uint32_t(r.size()));
  for (const File &r : rows) put(b, r);
  return b;
}

Plane plane(int width, int height, uint8_t (*f)(int, int)) {
  Plane p;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.push_back(f(x, y));
  return p;
}

uint8_t red(int x, int y) { return uint8_t(x < 2 ? 240 : 20 + 10 * x + y); }
uint8_t green(int x, int y) { return uint8_t(y == 0 ? 200 : 60 + x); }
uint8_t blue(int x, int) { return uint8_t(x == 3 ? 0 : 100); }
uint8_t alpha(int x, int) { return uint8_t(x % 2 ? 0 : 255); }
uint8_t spot(int x, int y) { return uint8_t(255 - 40 * x - y); }

}  // namespace

// Alpha and spot channels after the colour channels are no colour: RGB,
// grey and CMYK pictures show their colour channels alone, raw and
// run-length, and the decoder is handed those alone. Multichannel mode,
// whose channels are inks of colours the file does not state, is refused.
TEST_F(GLTest, ImagePsdShowsItsColourChannelsAlone) {
  const int w = 5, h = 4;
  const Plane r = plane(w, h, red), g = plane(w, h, green), b = plane(w, h, blue), a = plane(w, h, alpha),
              s = plane(w, h, spot);
  const Picture rgb = picture(w, h, [&](int x, int y) { return Rgb{red(x, y), green(x, y), blue(x, y)}; });
  const Picture grey = picture(w, h, [&](int x, int y) { return Rgb{red(x, y), red(x, y), red(x, y)}; });
  // CMYK stored inverted (255: no ink): white, cyan ink, full black ink.
  const Plane none(size_t(w) * h, 255);
  Plane cyan = none, black = none;
  for (int y = 0; y < h; ++y) cyan[size_t(y) * w + 1] = 0, black[size_t(y) * w + 3] = 0;
  const Picture cmyk = picture(w, h, [](int x, int) {
    return x == 1 ? Rgb{0, 255, 255} : x == 3 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  });
  std::vector<Case> cases;
  for (const bool rle : {false, true}) {
    const std::string kind = rle ? "_rle" : "";
    cases.push_back({"rgb" + kind + ".psd", psd(3, w, h, {r, g, b}, rle), rgb});
    cases.push_back({"rgb_alpha" + kind + ".psd", psd(3, w, h, {r, g, b, a}, rle), rgb});
    cases.push_back({"rgb_alpha_spots" + kind + ".psd", psd(3, w, h, {r, g, b, a, s, s}, rle), rgb});
    cases.push_back({"grey_alpha_spot" + kind + ".psd", psd(1, w, h, {r, a, s}, rle), grey});
    cases.push_back({"cmyk_alpha" + kind + ".psd", psd(4, w, h, {cyan, none, none, black, a}, rle), cmyk});
    cases.push_back({"rgb_two_channels" + kind + ".psd", psd(3, w, h, {r, g}, rle), {}});
    for (const size_t n : {1, 3, 4, 5}) {
      const std::vector<Plane> inks = {s, r, g, b, a};
      cases.push_back({"multichannel_" + std::to_string(n) + kind + ".psd",
                       psd(7, w, h, std::vector<Plane>(inks.begin(), inks.begin() + long(n)), rle),
                       {}});
    }
  }
  expect_loads(cases);

  // What the decoder gets: the colour channels' rows, and their count.
  for (const bool rle : {false, true}) {
    ofx::texture::Plan plan, alone;
    ASSERT_TRUE(plans(FIF_PSD, psd(3, w, h, {r, g, b, a, s}, rle), plan));
    ASSERT_TRUE(plans(FIF_PSD, psd(3, w, h, {r, g, b}, rle), alone));
    EXPECT_EQ(plan.bytes, alone.bytes) << rle;
    EXPECT_EQ(plan.decoded_bits, 24u) << rle;
  }
}

// An indexed picture's pixels index the colours its count resource (1046)
// gives, all 256 without one: one past them is refused, in a raw row, in a
// repeat packet and in a literal packet.
TEST_F(GLTest, ImagePsdIndicesPastTheColourCountAreRefused) {
  const File palette = {250, 0, 0, 0, 250, 0, 0, 0, 250, 9, 9, 9, 77, 77, 0};
  const std::vector<Rgb> colours = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {9, 9, 9}, {77, 77, 0}};
  const int w = 6, h = 3;
  // Row 1 is one run, row 2 literals.
  const Plane index = {0, 1, 2, 0, 1, 2, 1, 1, 1, 1, 1, 1, 2, 0, 1, 2, 0, 1};
  const Picture shown = picture(w, h, [&](int x, int y) { return colours[index[size_t(y) * w + x]]; });
  Plane in_run = index, in_literal = index;
  for (int x = 0; x < w; ++x) in_run[size_t(w) + x] = 3;
  in_literal[2 * size_t(w) + 4] = 4;
  std::vector<Case> cases;
  for (const bool rle : {false, true}) {
    const std::string kind = rle ? "_rle" : "";
    cases.push_back({"count_3" + kind + ".psd", psd(2, w, h, {index}, rle, palette, resource(1046, 3)), shown});
    cases.push_back({"no_count" + kind + ".psd", psd(2, w, h, {in_literal}, rle, palette),
                     picture(w, h, [&](int x, int y) { return colours[in_literal[size_t(y) * w + x]]; })});
    cases.push_back({"past_in_a_run" + kind + ".psd", psd(2, w, h, {in_run}, rle, palette, resource(1046, 3)), {}});
    cases.push_back(
        {"past_in_a_literal" + kind + ".psd", psd(2, w, h, {in_literal}, rle, palette, resource(1046, 4)), {}});
  }
  expect_loads(cases);
}
