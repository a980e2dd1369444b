// WBMP (type 0): a type field and a fixed header byte (top bit: extension
// headers follow), the width and height, then one bit a pixel, 1 white and
// 0 black, the leftmost pixel in a byte's top bit, rows padded to whole
// bytes. The type, width and height are multi-byte integers: 7 bits a byte,
// most significant first, the top bit set in every byte but the last.
#include <gtest/gtest.h>

#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::File;
using fxtest::grey;

namespace {

void integer(File &b, uint64_t v) {
  File bytes = {uint8_t(v & 0x7f)};
  for (v >>= 7; v != 0; v >>= 7) bytes.insert(bytes.begin(), uint8_t(0x80 | (v & 0x7f)));
  fxtest::put(b, bytes);
}

File wbmp(uint64_t width, uint64_t height, const File &rows, const File &extensions = {}, uint64_t type = 0) {
  File b;
  integer(b, type);
  b.push_back(extensions.empty() ? 0x00 : 0x80);
  fxtest::put(b, extensions);
  integer(b, width);
  integer(b, height);
  fxtest::put(b, rows);
  return b;
}

const File kRows = {0xa5, 0x40, 0x0f, 0xc0};
// 10 x 2: 1010010101, 0000111111.
const Picture kPicture =
    grey(10, 2, {255, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255});

std::vector<Case> cases() {
  File wide_rows(25, 0xff);
  wide_rows[0] = 0x7f;
  Picture wide = grey(200, 1, std::vector<uint8_t>(200, 255));
  wide.rgb[0] = {0, 0, 0};
  return {
      {"picture.wbmp", wbmp(10, 2, kRows), kPicture},
      // 200 is two bytes, 0x81 0x48.
      {"wide.wbmp", wbmp(200, 1, wide_rows), wide},
      // A type 00 extension (a multi-byte bit field), then a type 11 one
      // whose byte gives the sizes of a parameter and a value.
      {"bit_field_extension.wbmp", wbmp(10, 2, kRows, {0x00, 0x85, 0x03}), kPicture},
      {"two_extensions.wbmp", wbmp(10, 2, kRows, {0x80, 0x05, 0x62, 1, 2, 3, 4, 5, 6, 7, 8}), kPicture},
      {"type_1.wbmp", wbmp(10, 2, kRows, {}, 1), kRefused},
      {"width_0.wbmp", wbmp(0, 2, kRows), kRefused},
      {"height_65536.wbmp", wbmp(1, 65536, File(65536, 0)), kRefused},
      {"a_byte_short.wbmp", wbmp(10, 2, File(kRows.begin(), kRows.end() - 1)), kRefused},
      // The file ends inside the extension headers (the decoder never
      // returned), or inside a size whose bytes all carry the top bit.
      {"inside_extensions.wbmp", File{0x00, 0x80, 0x80}, kRefused},
      {"no_extension.wbmp", File{0x00, 0x80}, kRefused},
      {"inside_extensions_longer.wbmp", File{0x00, 0x80, 0x80, 0x80}, kRefused},
      {"inside_a_parameter.wbmp", File{0x00, 0x80, 0x62, 1, 2}, kRefused},
      {"endless_width.wbmp", File{0x00, 0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0x01, 0xff}, kRefused},
  };
}

}  // namespace

TEST(ImageWbmpReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImageWbmp : public fxtest::GLTest {};

TEST_F(ImageWbmp, BitsLoadAsBlackAndWhite) { expect_loads(cases()); }

TEST_F(ImageWbmp, EveryCutIsRefused) {
  for (const Case &c : cases()) {
    if (c.picture.width == 0) continue;
    EXPECT_EQ(expect_every_cut_refused_or_whole(c.name, c.bytes), 0) << c.name;
  }
}
