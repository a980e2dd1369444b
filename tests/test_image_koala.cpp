// Koala Painter (C64 multicolour bitmap): an optional load address 0x6000,
// then 8000 bytes of bitmap, 1000 of screen memory, 1000 of colour memory
// and the background colour, 10001 bytes the decoder reads whole. The
// picture is 160 x 200 double-wide pixels; each two bits choose the
// background, the high or low nibble of the cell's screen byte, or its
// colour byte. Which RGB each of the 16 C64 colours is, is the decoder's
// palette: the test asks only that one colour index gives one colour and
// two give two.
#include <gtest/gtest.h>

#include <map>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::File;

namespace {

constexpr size_t kBody = 8000 + 1000 + 1000 + 1;

// A picture that uses all 16 colours in every role: each cell's rows cycle
// through the four bit pairs, screen and colour bytes vary by cell.
File koala(bool load_address) {
  File b;
  if (load_address) b = {0x00, 0x60};
  for (int cell = 0; cell < 1000; ++cell)
    for (int row = 0; row < 8; ++row) b.push_back(uint8_t(0x1b * (row + 1) + cell * 5));
  for (int cell = 0; cell < 1000; ++cell) b.push_back(uint8_t((cell * 7) << 4 | (cell * 3 + 1) % 16));
  for (int cell = 0; cell < 1000; ++cell) b.push_back(uint8_t((cell * 11 + 2) % 16));
  b.push_back(6);
  return b;
}

// The C64 colour index (0-15) of pixel (x, y) of the 320 x 200 picture.
int colour_index(const File &file, int x, int y) {
  const size_t base = file.size() == kBody + 2 ? 2 : 0;
  const int cx = x / 8, cy = y / 8, cell = cy * 40 + cx;
  const uint8_t bits = file[base + size_t(cell) * 8 + y % 8];
  const int pair = bits >> (6 - 2 * (x / 2 % 4)) & 3;
  const uint8_t screen = file[base + 8000 + size_t(cell)], colour = file[base + 9000 + size_t(cell)];
  switch (pair) {
    case 0: return file[base + 10000] & 15;
    case 1: return screen >> 4;
    case 2: return screen & 15;
    default: return colour & 15;
  }
}

}  // namespace

TEST(ImageKoalaReader, TheWholeRecordMustBeInTheFile) {
  const File with = koala(true), without = koala(false);
  File longer = with;
  longer.insert(longer.end(), 50, 0xaa);
  const Picture size{320, 200, {}};
  expect_verdicts({
      {"address.koa", with, size},
      {"no_address.koa", without, size},
      {"trailing.koa", longer, size},
      {"address_one_short.koa", File(with.begin(), with.end() - 1), kRefused},
      {"no_address_one_short.koa", File(without.begin(), without.end() - 1), kRefused},
      // A tenth of the record, with and without the address.
      {"address_tenth.koa", File(with.begin(), with.begin() + 1002), kRefused},
      {"no_address_tenth.koa", File(without.begin(), without.begin() + 1001), kRefused},
      {"empty.koa", File{}, kRefused},
  });
  expect_every_cut_refused("address.koa", with);
  expect_every_cut_refused("no_address.koa", without);
}

class ImageKoala : public fxtest::GLTest {};

// The picture's pixels come in double-wide pairs whose colours follow the
// bit pairs: one colour per C64 colour index, a different one for each.
TEST_F(ImageKoala, PixelsFollowTheirBitPairs) {
  fx::Texture_InitSystem();
  texture_test::ImageDir dir;
  for (const bool address : {true, false}) {
    const File file = koala(address);
    const std::string path = dir.path(address ? "address.koa" : "no_address.koa");
    fxtest::write_file(path, file);
    if (!FreeImage_FIFSupportsReading(FIF_KOALA)) {  // a FreeImage built without the codec
      EXPECT_EQ(fx::Texture_Load(path.c_str()), 0);
      continue;
    }
    const ofx_handle t = fxtest::held(fx::Texture_Load(path.c_str()));
    ASSERT_NE(t, 0) << path;
    ASSERT_EQ(fx::Texture_Width(t), 320);
    ASSERT_EQ(fx::Texture_Height(t), 200);
    const uint8_t *texels = texture_test::record(t).pixels;
    std::map<int, uint32_t> colour_of;
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint8_t *q = texels + (size_t(y) * 320 + (319 - x)) * 4;  // the 180-degree turn
        const uint32_t rgb = uint32_t(q[0]) << 16 | q[1] << 8 | q[2];
        const auto [it, fresh] = colour_of.emplace(colour_index(file, x, y), rgb);
        if (!fresh && it->second != rgb && wrong++ < 3)
          ADD_FAILURE() << path << ": pixel (" << x << ", " << y << ") of colour " << it->first << " is " << std::hex
                        << rgb << ", elsewhere " << it->second;
      }
    EXPECT_EQ(wrong, 0) << path;
    EXPECT_EQ(colour_of.size(), 16u) << path;
    std::map<uint32_t, int> index_of;
    for (const auto &[index, rgb] : colour_of) index_of.emplace(rgb, index);
    EXPECT_EQ(index_of.size(), colour_of.size()) << path << ": two colour indices show the same colour";
  }
}
