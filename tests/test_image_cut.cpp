// Dr. Halo CUT: width, height and a reserved word (16 bits each, little-
// endian), then per line its byte count (16 bits) and run-length packets
// ended by a 0: a count byte whose top bit says a run (the next byte
// repeated) or a literal (that many bytes). Without its palette file the
// picture is grey, each byte its level.
#include <gtest/gtest.h>

#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::File;
using fxtest::grey;

namespace {

// Lines are given as their packets; each gets its byte count and its 0.
File cut(uint32_t width, uint32_t height, const std::vector<File> &lines) {
  File b;
  fxtest::put_le16(b, width);
  fxtest::put_le16(b, height);
  fxtest::put_le16(b, 0);
  for (const File &packets : lines) {
    fxtest::put_le16(b, uint32_t(packets.size() + 1));
    fxtest::put(b, packets);
    b.push_back(0);
  }
  return b;
}

std::vector<Case> cases() {
  return {
      // A literal of three, then a run of three.
      {"two_kinds.cut", cut(3, 2, {{0x03, 10, 200, 0}, {0x83, 90}}), grey(3, 2, {10, 200, 0, 90, 90, 90})},
      // A line of several packets, one of a single byte.
      {"packets.cut", cut(3, 2, {{0x01, 5, 0x82, 7}, {0x02, 1, 2, 0x81, 250}}), grey(3, 2, {5, 7, 7, 1, 2, 250})},
      {"one_pixel.cut", cut(1, 1, {{0x81, 77}}), grey(1, 1, {77})},
      {"tall.cut", cut(1, 4, {{0x81, 1}, {0x81, 2}, {0x01, 3}, {0x81, 4}}), grey(1, 4, {1, 2, 3, 4})},
      // A run past the line's end, and more line ends than lines.
      {"run_past_the_line.cut", cut(3, 2, {{0x84, 10}, {0x83, 90}}), kRefused},
      {"literal_past_the_line.cut", cut(3, 2, {{0x04, 1, 2, 3, 4}, {0x83, 90}}), kRefused},
      {"short_lines.cut", cut(3, 2, {{0x82, 10}, {0x82, 90}, {0x82, 7}}), kRefused},
      {"width_0.cut", cut(0, 2, {{0x83, 10}, {0x83, 90}}), kRefused},
      {"height_0.cut", cut(3, 0, {{0x83, 10}}), kRefused},
      {"cut_in_a_literal.cut",
       [] {
         File b = cut(3, 2, {{0x03, 10, 200, 0}, {0x03, 1, 2, 3}});
         b.resize(b.size() - 3);
         return b;
       }(),
       kRefused},
  };
}

}  // namespace

TEST(ImageCutReader, VerdictsAndSizes) { expect_verdicts(cases()); }

class ImageCut : public fxtest::GLTest {};

TEST_F(ImageCut, PacketsLoadAsGreyLevels) { expect_loads(cases()); }

// A prefix ends inside a packet or before the last line is whole, or lacks
// only the last line's 0, which the decoder does not read.
TEST_F(ImageCut, EveryCutIsRefusedOrLoadsWhole) {
  for (const Case &c : cases())
    if (c.picture.width != 0) expect_every_cut_refused_or_whole(c.name, c.bytes);
}
