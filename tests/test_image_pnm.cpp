// Netpbm P1-P6: the magic, the decimal width, height and (but for bitmaps)
// maximum value, separated by whitespace and # comments, one whitespace
// byte, then the samples: text (P1-P3) or binary rows (P4-P6), 16-bit ones
// big-endian when the maximum is above 255. In bitmaps 1 is black. A sample
// s of maximum m is the level s / m, to the nearest 8-bit value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::File;
using fxtest::grey;
using fxtest::put_be16;
using fxtest::text;

namespace {

File with_samples(const std::string &header, const File &samples) {
  File b = text(header);
  fxtest::put(b, samples);
  return b;
}

std::vector<Case> cases() {
  File p6_1023 = text("P6\n2 1\n1023\n");
  for (uint32_t v : {512u, 1u, 1023u, 300u, 700u, 0u}) put_be16(p6_1023, v);
  File p5_65535 = text("P5\n3 1\n65535\n");
  for (uint32_t v : {1000u, 8300u, 65535u}) put_be16(p5_65535, v);
  const Picture p1 = grey(5, 2, {255, 0, 0, 255, 0, 0, 255, 255, 0, 255});
  // 10 x 2 bits, rows padded to whole bytes.
  const Picture p4 = grey(10, 2, {0, 255, 0, 255, 255, 0, 255, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0});
  const Picture rgb{2, 2, {{10, 20, 30}, {0, 0, 0}, {255, 128, 1}, {7, 7, 7}}};
  const File rgb_samples = {10, 20, 30, 0, 0, 0, 255, 128, 1, 7, 7, 7};
  return {
      // 1 is black; spaces between the samples are optional.
      {"bits.pbm", text("P1\n5 2\n0110110010\n"), p1},
      {"bits_spaced.pbm", text("P1\n# a comment\n5 2\n0 1 1 0 1\n1 0 0\n1 0\n"), p1},
      {"bits_wrong.pbm", text("P1\n5 2\n0110210010\n"), kRefused},
      {"bits_short.pbm", text("P1\n5 2\n011011001\n"), kRefused},
      {"bits_raw.pbm", with_samples("P4\n10 2\n", {0xa5, 0x00, 0x0f, 0xc0}), p4},
      {"bits_raw_short.pbm", with_samples("P4\n10 2\n", {0xa5, 0x00, 0x0f}), kRefused},
      // 255 / 15 is exact.
      {"grey15.pgm", text("P2\n4 1\n15\n0 5 10 15\n"), grey(4, 1, {0, 85, 170, 255})},
      // Samples of other maxvals to the nearest 8-bit value, halves up:
      // 512 of 1023 is 127.6, 300 is 74.8, 700 is 174.5 (less a little).
      {"colour1023.ppm", text("P3\n2 1\n1023\n512 1 1023 300 700 0\n"), Picture{2, 1, {{128, 0, 255}, {75, 174, 0}}}},
      {"colour1023_binary.ppm", p6_1023, Picture{2, 1, {{128, 0, 255}, {75, 174, 0}}}},
      // 50 of 100 is 127.5, half way.
      {"grey100.pgm", with_samples("P5\n3 1\n100\n", {0, 50, 100}), grey(3, 1, {0, 128, 255})},
      // 16-bit samples: the top 8 bits.
      {"grey65535.pgm", p5_65535, grey(3, 1, {3, 32, 255})},
      {"grey65535_text.pgm", text("P2\n3 1\n65535\n1000 8300 65535\n"), grey(3, 1, {3, 32, 255})},
      {"grey255_text.pgm", text("P2\n3 1\n255\n0 128 255\n"), grey(3, 1, {0, 128, 255})},
      {"grey255.pgm", with_samples("P5 3 1 255\n", {0, 128, 255}), grey(3, 1, {0, 128, 255})},
      {"colour255.ppm", with_samples("P6\n2 2\n255\n", rgb_samples), rgb},
      {"colour255_text.ppm", text("P3\n2 2\n255\n10 20 30 0 0 0\n255 128 1 7 7 7\n"), rgb},
      // Comments between the numbers, and a sample that is a comment's byte.
      {"comments.ppm", with_samples("P6\n#w\n2 # h\n2\n# max\n255\n", rgb_samples), rgb},
      {"hash_sample.pgm", with_samples("P5\n1 1\n255\n", {'#'}), grey(1, 1, {'#'})},
      // Samples above maxval are no level of the picture.
      {"grey15_over.pgm", text("P2\n4 1\n15\n0 5 16 15\n"), kRefused},
      {"grey100_over.pgm", with_samples("P5\n3 1\n100\n", {0, 200, 100}), kRefused},
      {"grey255_over.pgm", text("P2\n3 1\n255\n0 300 255\n"), kRefused},
      // Short rows, sizes and maxvals the format or the decoder does not take.
      {"colour255_short.ppm", with_samples("P6\n2 2\n255\n", File(rgb_samples.begin(), rgb_samples.end() - 1)),
       kRefused},
      {"grey65535_short.pgm", File(p5_65535.begin(), p5_65535.end() - 1), kRefused},
      {"text_short.ppm", text("P3\n2 2\n255\n10 20 30 0 0 0\n255 128 1 7 7\n"), kRefused},
      {"maxval_0.pgm", with_samples("P5\n1 1\n0\n", {0}), kRefused},
      {"maxval_65536.pgm", with_samples("P5\n1 1\n65536\n", {0, 0}), kRefused},
      {"width_65536.pbm", with_samples("P4\n65536 1\n", File(8192, 0)), kRefused},
      {"width_of_ten_digits.pgm", with_samples("P5\n0000000001 1\n255\n", {9}), kRefused},
      {"width_0.pgm", with_samples("P5\n0 1\n255\n", {9}), kRefused},
      {"no_height.pgm", text("P5\n3"), kRefused},
  };
}

}  // namespace

TEST(ImagePnmReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImagePnm : public fxtest::GLTest {};

TEST_F(ImagePnm, SamplesScaleToTheNearest8BitValueAndTextBitmapsNeedNoSpaces) { expect_loads(cases()); }

// A prefix of a binary file lacks samples; one of a text file may end in
// the middle of its last number, which then reads as a smaller one.
TEST_F(ImagePnm, EveryCutIsRefusedOrLoadsWhole) {
  for (const Case &c : cases())
    if (c.picture.width != 0) expect_every_cut_refused_or_whole(c.name, c.bytes);
}
