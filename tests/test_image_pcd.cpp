// Kodak Photo CD: the base picture of 768 x 512 at 0x30000, in groups of two
// luminance rows of 768 bytes and a row of the two chroma channels at half
// resolution (384 bytes each), 256 groups. data/images/valid/base.pcd
// (fuzz/images/make_seeds.cpp) holds in every group the byte 96 + x / 8 at
// column x of each 768-byte row, so each column of its picture is one
// colour from top to bottom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;

namespace {

const std::string kFile = std::string(FX_TEST_DATA_DIR) + "/images/valid/base.pcd";
constexpr size_t kBase = 0x30000 + size_t{768} * 3 * 256;

}  // namespace

TEST(ImagePcdReader, TheBasePictureMustBeInTheFile) {
  const File file = fxtest::read_file(kFile);
  ASSERT_EQ(file.size(), kBase);
  File longer = file;
  longer.push_back(0);
  expect_verdicts({
      {"base.pcd", file, Picture{768, 512, {}}},
      {"longer.pcd", longer, Picture{768, 512, {}}},
      {"overview_only.pcd", File(file.begin(), file.begin() + 0x30000), kRefused},
  });
  expect_every_cut_refused("base.pcd", file);
}

class ImagePcd : public fxtest::GLTest {};

TEST_F(ImagePcd, EachColumnIsOneColour) {
  fx::Texture_InitSystem();
  if (!FreeImage_FIFSupportsReading(FIF_PCD)) {  // a FreeImage built without the codec
    EXPECT_EQ(fx::Texture_Load(kFile.c_str()), 0);
    return;
  }
  const ofx_handle t = fxtest::held(fx::Texture_Load(kFile.c_str()));
  ASSERT_NE(t, 0);
  ASSERT_EQ(fx::Texture_Width(t), 768);
  ASSERT_EQ(fx::Texture_Height(t), 512);
  const uint8_t *texels = texture_test::record(t).pixels;
  int wrong = 0;
  for (int y = 1; y < 512; ++y)
    if (std::memcmp(texels + size_t(y) * 768 * 4, texels, 768 * 4) != 0 && wrong++ < 3)
      ADD_FAILURE() << "row " << y << " differs from row 0";
  EXPECT_EQ(wrong, 0);
  // Luminance rises from left to right: the right edge of the picture is
  // the start of each client row.
  auto sum = [&](int x) { return texels[x * 4] + texels[x * 4 + 1] + texels[x * 4 + 2]; };
  EXPECT_GT(sum(0), sum(767));
  EXPECT_EQ(texels[3], 255);
}
