// XPM: a C array of strings, "width height colours chars-per-pixel", one
// string per colour (its characters, then keys, "c #rrggbb" the colour one),
// then one string per row of characters-per-pixel characters a pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::Rgb;
using fxtest::text;

namespace {

std::string xpm(const std::vector<std::string> &strings) {
  std::string s = "/* XPM */\nstatic char *t[] = {\n";
  for (size_t i = 0; i < strings.size(); ++i) s += "\"" + strings[i] + "\"" + (i + 1 < strings.size() ? ",\n" : "\n");
  return s + "};\n";
}

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kOdd{16, 32, 48};

std::vector<Case> cases() {
  return {
      {"one_char.xpm", text(xpm({"3 2 2 1", "a c #ff0000", "b c #0000FF", "aba", "bab"})),
       Picture{3, 2, {kRed, kBlue, kRed, kBlue, kRed, kBlue}}},
      // Two characters a pixel, a colour with more keys than "c", tabs.
      {"two_chars.xpm",
       text(xpm({"2 2 3 2", "aa c #ff0000", "a.\tc #102030 s odd", "..\tc #0000ff", "aaa.", "....",
                 "trailing strings are no rows"})),
       Picture{2, 2, {kRed, kOdd, kBlue, kBlue}}},
      {"row_short.xpm", text(xpm({"3 2 2 1", "a c #ff0000", "b c #0000ff", "aba", "ba"})), kRefused},
      {"row_missing.xpm", text(xpm({"3 2 2 1", "a c #ff0000", "b c #0000ff", "aba"})), kRefused},
      {"colour_missing.xpm", text(xpm({"3 2 3 1", "a c #ff0000", "b c #0000ff", "aba", "bab"})), kRefused},
      {"colour_shorter_than_its_chars.xpm", text(xpm({"1 1 1 2", "a", "aa"})), kRefused},
      {"colour_without_c_key.xpm", text(xpm({"1 1 1 1", "a m #ffffff", "a"})), kRefused},
      {"width_0.xpm", text(xpm({"0 2 2 1", "a c #ff0000", "b c #0000ff", "", ""})), kRefused},
      {"nine_chars_a_pixel.xpm", text(xpm({"1 1 1 9", "aaaaaaaaa c #ff0000", "aaaaaaaaa"})), kRefused},
      {"no_values.xpm", text(xpm({"3 2", "aba", "bab"})), kRefused},
      {"nul_in_a_row.xpm",
       [] {
         File b = text(xpm({"3 1 2 1", "a c #ff0000", "b c #0000ff", "aXa"}));
         b[b.size() - 7] = 0;  // the X
         return b;
       }(),
       kRefused},
      {"long_unknown_colour_name.xpm", text(xpm({"1 1 1 1", "a c " + std::string(220, 'q'), "a"})), kRefused},
  };
}

}  // namespace

TEST(ImageXpmReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImageXpm : public fxtest::GLTest {};

TEST_F(ImageXpm, RowsLoadInTheirColours) { expect_loads(cases()); }

// A prefix lacks a row's closing quote or more, or only the array's end.
TEST_F(ImageXpm, EveryCutIsRefusedOrLoadsWhole) {
  for (const Case &c : cases())
    if (c.picture.width != 0) expect_every_cut_refused_or_whole(c.name, c.bytes);
}
