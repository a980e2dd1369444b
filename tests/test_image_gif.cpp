// GIF: colour tables and the indices that use them, interlaced pictures of
// every height and first images that reach past the logical screen. The LZW
// data is written here by a plain encoder of GIF's LZW (a table of strings,
// codes widened as the table grows), so that codes refer to the table as a
// real encoder's do; expected pixels are the colour table's entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

// GIF's LZW: the longest string in the table is extended by the next index,
// codes least significant bit first, one bit wider each time the table
// passes a power of two, cleared when full.
File lzw(const std::vector<uint8_t> &indices, uint32_t min_size) {
  const uint32_t clear = 1u << min_size, end = clear + 1;
  std::map<std::string, uint32_t> table;
  uint32_t next = end + 1, size = min_size + 1, acc = 0, n = 0;
  File data;
  auto code = [&](uint32_t c) {
    acc |= c << n;
    for (n += size; n >= 8; n -= 8, acc >>= 8) data.push_back(uint8_t(acc));
  };
  auto reset = [&] {
    table.clear();
    for (uint32_t i = 0; i < clear; ++i) table[std::string(1, char(i))] = i;
    next = end + 1, size = min_size + 1;
  };
  reset();
  code(clear);
  std::string w;
  for (uint8_t v : indices) {
    const std::string wv = w + char(v);
    if (table.count(wv)) {
      w = wv;
      continue;
    }
    code(table[w]);
    if (next < 4096) {
      table[wv] = next++;
      if (next > (1u << size) && size < 12) ++size;
    } else {
      code(clear);
      reset();
    }
    w = std::string(1, char(v));
  }
  if (!w.empty()) code(table[w]);
  code(end);
  if (n > 0) data.push_back(uint8_t(acc));
  File b = {uint8_t(min_size)};
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t k = std::min<size_t>(255, data.size() - at);
    b.push_back(uint8_t(k));
    b.insert(b.end(), data.begin() + at, data.begin() + at + k);
  }
  b.push_back(0);
  return b;
}

const std::vector<Rgb> kColours = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {240, 240, 40},
                                   {90, 0, 90},   {0, 90, 90},   {5, 5, 5},     {255, 255, 255}};

File table(size_t entries) {
  File b;
  for (size_t i = 0; i < entries; ++i) b.insert(b.end(), {kColours[i].r, kColours[i].g, kColours[i].b});
  return b;
}
// A colour table's size field: 2 << n entries.
uint8_t size_field(size_t entries) {
  uint8_t n = 0;
  while ((2u << n) < entries) ++n;
  return n;
}

struct Image {
  int left = 0, top = 0, width, height;
  std::vector<uint8_t> rows;  // indices, top row first
  bool interlaced = false;
  size_t local = 0;  // entries of its own colour table, 0 for none
  uint32_t min_size = 3;
};

File image(const Image &im) {
  File b = {0x2c};
  put_le16(b, im.left);
  put_le16(b, im.top);
  put_le16(b, im.width);
  put_le16(b, im.height);
  b.push_back(uint8_t((im.interlaced ? 0x40 : 0) | (im.local ? 0x80 | size_field(im.local) : 0)));
  if (im.local) put(b, table(im.local));
  std::vector<uint8_t> stored;
  std::vector<int> order;
  if (im.interlaced) {
    for (const auto &[first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = first; y < im.height; y += step) order.push_back(y);
  } else {
    for (int y = 0; y < im.height; ++y) order.push_back(y);
  }
  for (int y : order) stored.insert(stored.end(), im.rows.begin() + y * im.width, im.rows.begin() + (y + 1) * im.width);
  stored.insert(stored.end(), im.rows.begin() + im.width * im.height, im.rows.end());  // past the picture
  put(b, lzw(stored, im.min_size));
  return b;
}

File gif(int screen_width, int screen_height, size_t global, const std::vector<Image> &images) {
  File b = {'G', 'I', 'F', '8', '9', 'a'};
  put_le16(b, screen_width);
  put_le16(b, screen_height);
  b.insert(b.end(), {uint8_t(global ? 0x80 | size_field(global) : 0), 0, 0});
  if (global) put(b, table(global));
  for (const Image &im : images) put(b, image(im));
  b.push_back(0x3b);
  return b;
}

// Indices in runs and stripes, so that the encoder's codes name strings.
std::vector<uint8_t> indices(int width, int height, uint8_t colours) {
  std::vector<uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(uint8_t((x / 2 + y) % colours));
  return v;
}

Picture shown(const Image &im, const std::vector<Rgb> &colours = kColours) {
  return picture(im.width, im.height, [&](int x, int y) { return colours[im.rows[size_t(y) * im.width + x]]; });
}

std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t index) {
  v[at] = index;
  return v;
}

}  // namespace

// Each index must name an entry of the colour table that applies: the
// image's own, else the global one. Indices past the picture's last pixel
// are never drawn and do not count.
TEST_F(GLTest, ImageGifIndicesPastTheColourTableAreRefused) {
  const Image four{0, 0, 8, 4, indices(8, 4, 4)};
  const Image past{0, 0, 8, 4, with(indices(8, 4, 4), 13, 4)};
  const Image past_last{0, 0, 8, 4, with(indices(8, 4, 4), 31, 7)};
  Image after = four;
  after.rows.insert(after.rows.end(), {7, 7, 7});
  Image local_eight{0, 0, 8, 4, with(indices(8, 4, 4), 5, 6)};
  local_eight.local = 8;
  Image local_two = four;
  local_two.local = 2;
  Image two_of_two{0, 0, 8, 4, indices(8, 4, 2)};
  two_of_two.local = 2;
  const Image later_frame_past{0, 0, 8, 4, with(indices(8, 4, 4), 0, 6)};
  expect_loads({
      {"within.gif", gif(8, 4, 4, {four}), shown(four)},
      {"past.gif", gif(8, 4, 4, {past}), {}},
      {"past_in_last_pixel.gif", gif(8, 4, 4, {past_last}), {}},
      {"past_after_the_picture.gif", gif(8, 4, 4, {after}), shown(four)},
      {"local_table_larger.gif", gif(8, 4, 4, {local_eight}), shown(local_eight)},
      {"local_table_smaller.gif", gif(8, 4, 4, {local_two}), {}},
      {"local_table_only.gif", gif(8, 4, 0, {two_of_two}), shown(two_of_two)},
      {"no_table.gif", gif(8, 4, 0, {four}), {}},
      {"past_in_a_later_frame.gif", gif(8, 4, 4, {four, later_frame_past}), shown(four)},
  });
}

// Interlaced pictures of every height up to 9 show their rows in order,
// those of 3 and 4 rows (netpbm writes a valid 5 x 4 one) included; the
// decoder is handed those two as not interlaced.
TEST_F(GLTest, ImageGifInterlacedPicturesOfEveryHeightLoadInOrder) {
  std::vector<Case> cases;
  for (int height = 1; height <= 9; ++height) {
    for (int width : {5, 8}) {
      Image im{0, 0, width, height, indices(width, height, 8)};
      for (size_t i = 0; i < im.rows.size(); ++i) im.rows[i] = uint8_t((i * 5 + i / width) % 8);
      im.interlaced = true;
      cases.push_back({"interlaced_" + std::to_string(width) + "x" + std::to_string(height) + ".gif",
                       gif(width, height, 8, {im}), shown(im)});
    }
  }
  expect_loads(cases);
  for (int height : {3, 4}) {
    Image im{0, 0, 5, height, indices(5, height, 4), true};
    ofx::texture::Plan plan;
    ASSERT_TRUE(plans(FIF_GIF, gif(5, height, 4, {im}), plan)) << height;
    ofx::texture::Plan again;
    ASSERT_TRUE(plans(FIF_GIF, plan.bytes, again)) << height;
    const size_t descriptor = 13 + 4 * 3;
    ASSERT_EQ(plan.bytes[descriptor], 0x2c);
    EXPECT_EQ(plan.bytes[descriptor + 9] & 0x40, 0) << height;
  }
}

// A first image that reaches past the logical screen is shown whole, as
// browsers grow the screen to it; so is one inside the screen at an offset.
TEST_F(GLTest, ImageGifFirstImagePastTheLogicalScreenLoadsWhole) {
  const Image offset{3, 2, 4, 4, indices(4, 4, 4)};
  const Image wide{0, 0, 8, 2, indices(8, 2, 4)};
  const Image beyond{60000, 60000, 8, 4, indices(8, 4, 4)};
  expect_loads({
      {"inside.gif", gif(16, 16, 4, {offset}), shown(offset)},
      {"past_the_corner.gif", gif(4, 4, 4, {offset}), shown(offset)},
      {"wider_than_the_screen.gif", gif(4, 4, 4, {wide}), shown(wide)},
      {"far_past_the_screen.gif", gif(1, 1, 4, {beyond}), shown(beyond)},
  });
}
