// SGI run-length rows as GIMP's "aggressive RLE" writes them: a row's
// packets end with its stated length, without the end packet (count 0).
// Fixtures are laid out here: the 512-byte header, the tables of row
// offsets and lengths, then each row's packets (a count in the low seven
// bits, the top bit set for that many literal bytes, clear for one byte
// repeated), rows bottom up, one channel's rows after another's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

enum class End { packet, none, short_of_the_row, past_the_row };

// One channel row as packets: a repeat for each run of two or more, the
// rest literal.
File packets(const std::vector<uint8_t> &row, End end) {
  File out;
  for (size_t i = 0; i < row.size();) {
    size_t run = 1;
    while (i + run < row.size() && run < 127 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.insert(out.end(), {uint8_t(run), row[i]});
    } else {
      out.insert(out.end(), {0x81, row[i]});
    }
    i += run;
  }
  if (end == End::packet) out.push_back(0);
  if (end == End::short_of_the_row && out.size() >= 2) out.erase(out.end() - 2, out.end());  // the last packet gone
  if (end == End::past_the_row) out.insert(out.end(), {0x81, 9});                            // one pixel more
  return out;
}

File sgi(const Picture &p, End end, int odd_row = -1) {
  File b = {0x01, 0xda, 1, 1};  // magic, run-length, a byte a channel
  put_be16(b, 3);
  put_be16(b, p.width);
  put_be16(b, p.height);
  put_be16(b, 3);
  put_be32(b, 0);
  put_be32(b, 255);
  b.resize(512, 0);
  std::vector<File> rows;
  for (int c = 0; c < 3; ++c)
    for (int y = p.height - 1; y >= 0; --y) {  // bottom row first
      std::vector<uint8_t> row;
      for (int x = 0; x < p.width; ++x) {
        const Rgb &v = p.at(x, y);
        row.push_back(c == 0 ? v.r : c == 1 ? v.g : v.b);
      }
      const int n = int(rows.size());
      rows.push_back(packets(row, n == odd_row ? end : odd_row >= 0 ? End::packet : end));
    }
  uint32_t at = uint32_t(512 + rows.size() * 8);
  for (const File &r : rows) put_be32(b, at), at += uint32_t(r.size());
  for (const File &r : rows) put_be32(b, uint32_t(r.size()));
  for (const File &r : rows) put(b, r);
  return b;
}

}  // namespace

// Rows with and without the end packet load with their pixels, all of them
// so or mixed; a row whose packets end short of its width, or reach past it,
// is refused with or without the end packet.
TEST_F(GLTest, ImageSgiRowsWithoutTheirEndPacketLoad) {
  const Picture p = picture(8, 4, [](int x, int y) {
    return Rgb{uint8_t(x < 4 ? 200 : 10 + 20 * x), uint8_t(40 * y + 5), uint8_t(x % 3 ? 0 : 255)};
  });
  expect_loads({
      {"end_packets.sgi", sgi(p, End::packet), p},
      {"aggressive.sgi", sgi(p, End::none), p},
      {"one_row_aggressive.sgi", sgi(p, End::none, 5), p},
      {"short_row.sgi", sgi(p, End::short_of_the_row, 7), {}},
      {"short_rows_no_end.sgi", sgi(p, End::short_of_the_row), {}},
      {"row_past_its_width.sgi", sgi(p, End::past_the_row, 2), {}},
  });
}
