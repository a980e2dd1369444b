// Radiance RGBE: "#?" and a program name, header lines, an empty line, the
// resolution line "-Y <height> +X <width>", then the scanlines: flat 4-byte
// pixels (red, green, blue mantissas and a shared exponent e: a channel m
// is m / 256 * 2^(e - 128), 0 when e is 0), or for widths 8 to 32767 per
// scanline the mark 2 2 <width, 16 bits> and each channel's packets (a
// count above 128: a run of count - 128 of the next byte, else that many
// bytes). Levels here are chosen so that m / 256 and (m + 0.5) / 256 (the
// two readings decoders take) give the same 8-bit level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::Rgb;
using fxtest::text;

namespace {

const std::string kHeader = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

File hdr(const std::string &resolution, const File &scanlines, const std::string &header = kHeader) {
  File b = text(header + resolution + "\n");
  fxtest::put(b, scanlines);
  return b;
}

// Exponent 128: a mantissa m is the level m / 256, which is m (rounded) in
// 8 bits for these; 136 makes 255 a level far above 1.
const File kFlat = {128, 64,  0,   128, 0,  0,  0,  0,   32, 16, 128, 128,
                    255, 255, 255, 136, 64, 64, 64, 128, 32, 64, 128, 128};
const Picture kFlatPicture{
    3, 2, {{128, 64, 0}, {0, 0, 0}, {32, 16, 128}, {255, 255, 255}, {64, 64, 64}, {32, 64, 128}}};

// 8 x 2 run-length scanlines: red a run, green a literal, blue a run,
// exponent a run; the second scanline's red two runs.
File rle_scanlines() {
  File b;
  for (int y = 0; y < 2; ++y) {
    b.insert(b.end(), {2, 2, 0, 8});
    if (y == 0) b.insert(b.end(), {128 + 8, 128});
    else b.insert(b.end(), {128 + 3, 16, 128 + 5, 64});
    b.insert(b.end(), {8, 0, 16, 32, 64, 128, 16, 32, 64});
    b.insert(b.end(), {128 + 8, 64});
    b.insert(b.end(), {128 + 8, 128});
  }
  return b;
}
Picture rle_picture() {
  const uint8_t green[8] = {0, 16, 32, 64, 128, 16, 32, 64};
  return fxtest::picture(8, 2, [&](int x, int y) {
    return Rgb{uint8_t(y == 0 ? 128 : x < 3 ? 16 : 64), green[x], 64};
  });
}

std::vector<Case> cases() {
  File count_0 = rle_scanlines();
  count_0[4] = 0;  // a literal of none
  File run_past = rle_scanlines();
  run_past[4] = 128 + 9;
  File wrong_mark = rle_scanlines();
  wrong_mark[3] = 9;
  const File flat_short(kFlat.begin(), kFlat.end() - 1);
  return {
      {"flat.hdr", hdr("-Y 2 +X 3", kFlat), kFlatPicture},
      {"rle.hdr", hdr("-Y 2 +X 8", rle_scanlines()), rle_picture()},
      // Header lines of any content besides the format's, after a bare "#?".
      {"more_header.hdr", hdr("-Y 2 +X 3", kFlat, "#?\nEXPOSURE=1.0\n# made by hand\nFORMAT=32-bit_rle_rgbe\n\n"),
       kFlatPicture},
      {"flat_short.hdr", hdr("-Y 2 +X 3", flat_short), kRefused},
      {"rle_count_0.hdr", hdr("-Y 2 +X 8", count_0), kRefused},
      {"rle_run_past_width.hdr", hdr("-Y 2 +X 8", run_past), kRefused},
      {"rle_mark_of_another_width.hdr", hdr("-Y 2 +X 8", wrong_mark), kRefused},
      // Orientations other than the standard one, sizes the decoder's int
      // does not hold, no empty line, a header line past its buffer.
      {"y_up.hdr", hdr("+Y 2 +X 3", kFlat), kRefused},
      {"x_first.hdr", hdr("+X 3 -Y 2", kFlat), kRefused},
      {"height_of_ten_digits.hdr", hdr("-Y 0000000002 +X 3", kFlat), kRefused},
      {"width_32768.hdr", hdr("-Y 1 +X 32768", File(32768 * 4, 0)), kRefused},
      {"width_0.hdr", hdr("-Y 2 +X 0", kFlat), kRefused},
      {"no_empty_line.hdr", hdr("-Y 2 +X 3", kFlat, "#?RADIANCE\n"), kRefused},
      {"long_header_line.hdr", hdr("-Y 2 +X 3", kFlat, "#?" + std::string(300, 'a') + "\n\n"), kRefused},
  };
}

}  // namespace

TEST(ImageHdrReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImageHdr : public fxtest::GLTest {};

TEST_F(ImageHdr, ScanlinesLoadAsTheirLevels) { expect_loads(cases()); }

// A prefix lacks pixels or packets of the last scanline, or more.
TEST_F(ImageHdr, EveryCutIsRefused) {
  for (const Case &c : cases()) {
    if (c.picture.width == 0) continue;
    EXPECT_EQ(expect_every_cut_refused_or_whole(c.name, c.bytes), 0) << c.name;
  }
}
