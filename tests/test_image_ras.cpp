// Sun raster colour maps and the pixels that index them: a 32-byte
// big-endian header, the map (all reds, all greens, all blues), then rows
// padded to 16 bits, raw or run-length (0x80 n v: n + 1 bytes v). Expected
// pixels are the map's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

const std::vector<Rgb> kMap = {{220, 20, 20}, {20, 220, 20}, {20, 20, 220}, {250, 250, 0}};

struct Raster {
  int width, height, depth;
  std::vector<uint8_t> index;  // top row first
  size_t colours;              // entries of the map
  bool rle = false;
  uint8_t padding = 0;  // the byte that pads odd 8-bit rows
};

File ras(const Raster &r) {
  File rows;
  const size_t row = (size_t(r.width) * r.depth + 15) / 16 * 2;
  for (int y = 0; y < r.height; ++y) {
    File line(row, r.depth == 8 ? r.padding : 0);
    for (int x = 0; x < r.width; ++x) {
      const uint8_t v = r.index[size_t(y) * r.width + x];
      if (r.depth == 8) line[x] = v;
      else line[x / 8] |= uint8_t(v << (7 - x % 8));
    }
    put(rows, line);
  }
  File data;
  if (!r.rle) {
    data = rows;
  } else {  // runs of three or more as 0x80 n v, 0x80 itself as 0x80 0, other bytes as they are
    for (size_t i = 0; i < rows.size();) {
      size_t run = 1;
      while (i + run < rows.size() && run < 256 && rows[i + run] == rows[i]) ++run;
      if (run >= 3) {
        data.insert(data.end(), {0x80, uint8_t(run - 1), rows[i]});
      } else if (rows[i] == 0x80) {
        data.insert(data.end(), {0x80, 0});
        run = 1;
      } else {
        data.push_back(rows[i]);
        run = 1;
      }
      i += run;
    }
  }
  File b = {0x59, 0xa6, 0x6a, 0x95};
  for (uint32_t v : {uint32_t(r.width), uint32_t(r.height), uint32_t(r.depth), uint32_t(data.size()),
                     uint32_t(r.rle ? 2 : 1), 1u, uint32_t(3 * r.colours)})
    put_be32(b, v);
  for (int c = 0; c < 3; ++c)
    for (size_t i = 0; i < r.colours; ++i) b.push_back(c == 0 ? kMap[i % 4].r : c == 1 ? kMap[i % 4].g : kMap[i % 4].b);
  put(b, data);
  return b;
}

std::vector<uint8_t> indices(int width, int height, int colours) {
  std::vector<uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(uint8_t((x + y) % colours));
  return v;
}
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t index) {
  v[at] = index;
  return v;
}
Picture shown(const Raster &r) {
  return picture(r.width, r.height, [&](int x, int y) { return kMap[r.index[size_t(y) * r.width + x] % 4]; });
}

}  // namespace

// Raw and run-length, 8-bit and 1-bit: an index past the map is refused,
// wherever it is; the padding byte of an odd row is no pixel.
TEST_F(GLTest, ImageRasIndicesPastTheColourMapAreRefused) {
  std::vector<Case> cases;
  for (const bool rle : {false, true}) {
    const std::string kind = rle ? "_rle" : "";
    const Raster eight{5, 3, 8, indices(5, 3, 3), 3, rle, 0xff};
    cases.push_back({"eight" + kind + ".ras", ras(eight), shown(eight)});
    for (const size_t at : {size_t{0}, size_t{14}}) {
      Raster past = eight;
      past.index = with(eight.index, at, 3);
      cases.push_back({"eight_past_at_" + std::to_string(at) + kind + ".ras", ras(past), {}});
    }
    const Raster one{10, 2, 1, std::vector<uint8_t>(20, 0), 1, rle};
    cases.push_back({"one_of_one" + kind + ".ras", ras(one), shown(one)});
    Raster one_past = one;
    one_past.index = with(one.index, 19, 1);
    cases.push_back({"one_past" + kind + ".ras", ras(one_past), {}});
    const Raster two{10, 2, 1, indices(10, 2, 2), 2, rle};
    cases.push_back({"one_of_two" + kind + ".ras", ras(two), shown(two)});
    const Raster full{4, 4, 8, with(indices(4, 4, 4), 5, 255), 256, rle};
    Picture full_picture = shown(full);
    full_picture.rgb[5] = kMap[255 % 4];
    cases.push_back({"full_map" + kind + ".ras", ras(full), full_picture});
  }
  expect_loads(cases);
}
