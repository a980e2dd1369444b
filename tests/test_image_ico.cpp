// ICO bitmaps whose palette is shorter than their bits reach: the colour
// count of the 40-byte header gives its entries (0: all the bits reach).
// Fixtures are laid out here: the icon directory, the header (height twice
// the picture's), the palette as blue, green, red, 0, the colour rows bottom
// up then the mask rows, each padded to 4 bytes. Expected pixels are the
// palette's entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

const std::vector<Rgb> kPalette = {{210, 30, 30}, {30, 210, 30}, {30, 30, 210}, {250, 250, 5}};

struct Icon {
  int size, bits;
  std::vector<uint8_t> index;  // top row first
  uint32_t colours;            // the header's colour count
  size_t entries;              // the palette's entries in the file
};

File ico(const Icon &i) {
  const size_t row = (size_t(i.size) * i.bits + 31) / 32 * 4, mask = (size_t(i.size) + 31) / 32 * 4;
  File image;
  put_le32(image, 40);
  put_le32(image, i.size);
  put_le32(image, 2 * i.size);
  put_le16(image, 1);
  put_le16(image, i.bits);
  put_le32(image, 0);
  put_le32(image, uint32_t((row + mask) * i.size));
  put_le32(image, 0);
  put_le32(image, 0);
  put_le32(image, i.colours);
  put_le32(image, 0);
  for (size_t e = 0; e < i.entries; ++e)
    image.insert(image.end(), {kPalette[e % 4].b, kPalette[e % 4].g, kPalette[e % 4].r, 0});
  for (int y = i.size - 1; y >= 0; --y) {
    File line(row, 0);
    for (int x = 0; x < i.size; ++x) {
      const size_t bit = size_t(x) * i.bits;
      line[bit / 8] |= uint8_t(i.index[size_t(y) * i.size + x] << (8 - i.bits - bit % 8));
    }
    put(image, line);
  }
  image.resize(image.size() + mask * i.size, 0);  // every pixel opaque
  File b = {0, 0, 1, 0, 1, 0};
  b.insert(b.end(), {uint8_t(i.size), uint8_t(i.size), uint8_t(i.colours), 0});
  put_le16(b, 1);
  put_le16(b, i.bits);
  put_le32(b, uint32_t(image.size()));
  put_le32(b, 22);
  put(b, image);
  return b;
}

std::vector<uint8_t> indices(int size, int colours) {
  std::vector<uint8_t> v;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) v.push_back(uint8_t((x + 2 * y) % colours));
  return v;
}
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t index) {
  v[at] = index;
  return v;
}
Picture shown(const Icon &i) {
  return picture(i.size, i.size, [&](int x, int y) { return kPalette[i.index[size_t(y) * i.size + x] % 4]; });
}

}  // namespace

// A short palette loads with its own colours at 1, 4 and 8 bits; a pixel
// past its entries is refused; a full palette (count 0 or the full count)
// loads as it always did.
TEST_F(GLTest, ImageIcoShortPaletteShowsItsColoursAndNothingPast) {
  std::vector<Case> cases;
  for (const int bits : {1, 4, 8}) {
    const std::string b = std::to_string(bits);
    const Icon full{8, bits, indices(8, 2), 0, size_t(1) << bits};
    const Icon counted{8, bits, indices(8, 2), 1u << bits, size_t(1) << bits};
    const Icon one{8, bits, std::vector<uint8_t>(64, 0), 1, 1};
    cases.push_back({"full_" + b + ".ico", ico(full), shown(full)});
    cases.push_back({"counted_" + b + ".ico", ico(counted), shown(counted)});
    cases.push_back({"one_" + b + ".ico", ico(one), shown(one)});
    Icon one_past = one;
    one_past.index = with(one.index, 63, 1);
    cases.push_back({"one_past_" + b + ".ico", ico(one_past), {}});
    if (bits == 1) continue;
    const Icon three{8, bits, indices(8, 3), 3, 3};
    cases.push_back({"three_" + b + ".ico", ico(three), shown(three)});
    Icon three_past = three;
    three_past.index = with(three.index, 0, 3);
    cases.push_back({"three_past_" + b + ".ico", ico(three_past), {}});
  }
  // A colour count past what the bits reach.
  cases.push_back({"count_past_the_bits.ico", ico(Icon{8, 1, indices(8, 2), 3, 3}), {}});
  expect_loads(cases);
}
