// PFM: rows of 32-bit floats from the picture's bottom row up, the scale's
// sign giving the byte order (negative: little-endian). Each fixture is laid
// out from a picture given top row first; floats become 8-bit levels by
// clamping to [0, 1] and scaling to the nearest of 0-255.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

// One float a channel, top row first.
struct Floats {
  int width, height, channels;
  std::vector<float> samples;
};

File pfm(const Floats &p, bool little_endian) {
  File b;
  put(b, std::string(p.channels == 3 ? "PF" : "Pf") + "\n" + std::to_string(p.width) + " " + std::to_string(p.height) +
             "\n" + (little_endian ? "-1.0" : "1.0") + "\n");
  const size_t row = size_t(p.width) * p.channels;
  for (int y = p.height - 1; y >= 0; --y)  // bottom row first
    for (size_t i = 0; i < row; ++i) {
      uint32_t v;
      std::memcpy(&v, &p.samples[y * row + i], 4);
      little_endian ? put_le32(b, v) : put_be32(b, v);
    }
  return b;
}

const Floats kColour{2, 4, 3, {1,     0,     0,    0,    1,    0,     // red, green
                               0,     0,     1,    0.5f, 0.5f, 0.5f,  // blue, mid grey
                               0.25f, 0.75f, 0.2f, 0,    0,    0,     // a mix, black
                               0.2f,  0.2f,  0.2f, 7,    1,    -3}};  // dark grey, clamped to yellow
const Picture kColourPicture{
    2,
    4,
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {64, 191, 51}, {0, 0, 0}, {51, 51, 51}, {255, 255, 0}}};
const Floats kGrey{4, 2, 1, {0, 0.25f, 0.5f, 1, 0.75f, 0.2f, 2, -1}};
const Picture kGreyPicture{4,
                           2,
                           {{0, 0, 0},
                            {64, 64, 64},
                            {128, 128, 128},
                            {255, 255, 255},
                            {191, 191, 191},
                            {51, 51, 51},
                            {255, 255, 255},
                            {0, 0, 0}}};

}  // namespace

// The top row of the texture is the file's last row, in both byte orders,
// grey and colour.
TEST_F(GLTest, ImagePfmRowsRunFromTheBottomUp) {
  expect_loads({
      {"colour_le.pfm", pfm(kColour, true), kColourPicture},
      {"colour_be.pfm", pfm(kColour, false), kColourPicture},
      {"grey_le.pfm", pfm(kGrey, true), kGreyPicture},
      {"grey_be.pfm", pfm(kGrey, false), kGreyPicture},
  });
}

// The decoder gets the same header and the rows in the other order; a file
// a row short is refused.
TEST(ImagePfm, TheDecoderGetsTheRowsTopRowFirst) {
  const File file = pfm(kGrey, true);
  ofx::texture::Plan plan;
  ASSERT_TRUE(plans(FIF_PFM, file, plan));
  ASSERT_TRUE(plan.rewritten);
  ASSERT_EQ(plan.bytes.size(), file.size());
  const size_t header = file.size() - 2 * 16;
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + header, plan.bytes.begin()));
  EXPECT_TRUE(std::equal(file.end() - 16, file.end(), plan.bytes.begin() + header));  // the top row
  EXPECT_FALSE(plans(FIF_PFM, File(file.begin(), file.end() - 16)));
}
