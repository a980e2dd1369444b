// X bitmap: C source, "#define <name>_width W" and "_height H", then the
// array "static char <name>_bits[] = {" (X11; "static unsigned char" too)
// or "static short" (X10) of hex values: one bit a pixel, the leftmost in a
// value's lowest bit, set bits black, rows padded to whole bytes (X11) or
// whole 16-bit values (X10).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::grey;
using fxtest::text;

namespace {

// 10 x 2: bytes a5 00, then 0f 03.
const Picture kPicture = grey(10, 2, {0, 255, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0});

std::string defines(const std::string &width = "10", const std::string &height = "2") {
  return "#define t_width " + width + "\n#define t_height " + height + "\n";
}

std::vector<Case> cases() {
  const std::string x11 = "static char t_bits[] = {\n  0xa5, 0x00, 0x0f, 0x03 };\n";
  return {
      {"x11.xbm", text(defines() + x11), kPicture},
      {"unsigned.xbm", text(defines() + "static unsigned char t_bits[] = {\n0xa5,0x00,0x0f,0x03};\n"), kPicture},
      // Tabs and runs of spaces where the patterns have one space, hex digits
      // of either case, the sizes given after other defines.
      {"spacing.xbm",
       text("#define t_x_hot 1\n#define\tt_width\t 10\n#define  t_height 2\nstatic  char t_bits[] = "
            "{\n0XA5, 0x0, 0xF, 0x03};\n"),
       kPicture},
      // X10: 16-bit values, each row one value, its low byte the left pixels.
      {"x10.xbm", text(defines() + "static short t_bits[] = {\n  0x00a5, 0x030f };\n"), kPicture},
      {"a_value_short.xbm", text(defines() + "static char t_bits[] = {\n  0xa5, 0x00, 0x0f };\n"), kRefused},
      {"x10_a_value_short.xbm", text(defines() + "static short t_bits[] = {\n  0x00a5 };\n"), kRefused},
      {"value_past_a_byte.xbm", text(defines() + "static char t_bits[] = {\n  0xa5, 0x100, 0x0f, 0x03 };\n"), kRefused},
      {"no_height.xbm", text("#define t_width 10\n" + x11), kRefused},
      {"negative_width.xbm", text(defines("-10") + x11), kRefused},
      {"width_of_six_digits.xbm", text(defines("100000") + x11), kRefused},
      {"no_array.xbm", text(defines() + "0xa5, 0x00, 0x0f, 0x03\n"), kRefused},
      {"line_past_the_decoder.xbm", text(defines() + "/*" + std::string(520, ' ') + "*/\n" + x11), kRefused},
  };
}

}  // namespace

TEST(ImageXbmReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImageXbm : public fxtest::GLTest {};

TEST_F(ImageXbm, SetBitsLoadBlack) { expect_loads(cases()); }

// A prefix lacks a value, or ends right after the last one's digits (which
// the decoder cannot tell from a longer value), or holds every value.
TEST_F(ImageXbm, EveryCutIsRefusedOrLoadsWhole) {
  for (const Case &c : cases())
    if (c.picture.width != 0) expect_every_cut_refused_or_whole(c.name, c.bytes);
}
