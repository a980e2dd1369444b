// WebP through Texture_Load gives the same texels on every platform: the
// lossless pictures exactly as written, the lossy ones as an independent
// decoder (Pillow, when the fixtures were made: tests/data/images/webp)
// decodes them. Alpha plays no part in the texels; black is the colour key.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "texture_support.h"

using fxtest::GLTest;
using namespace texture_test;

namespace {

const std::string kDir = std::string(FX_TEST_DATA_DIR) + "/images/webp/";

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgba8> rgba;  // top row first, left to right
};

// The picture make_webp.py writes losslessly (its SMALL), top row first.
Picture small_picture() {
  return {4,
          3,
          {{255, 0, 0, 255},
           {0, 255, 0, 128},
           {0, 0, 255, 0},
           {0, 0, 0, 255},
           {255, 255, 0, 255},
           {0, 255, 255, 64},
           {255, 0, 255, 255},
           {255, 255, 255, 1},
           {128, 64, 32, 255},
           {1, 0, 0, 255},
           {32, 64, 128, 200},
           {200, 200, 200, 255}}};
}

// A PAM file (P7, DEPTH 4, MAXVAL 255): the fixtures' decoded pixels.
Picture read_pam(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  Picture p;
  std::string line, key;
  int depth = 0, maxval = 0;
  if (!std::getline(in, line) || line != "P7") return p;
  while (std::getline(in, line) && line != "ENDHDR") {
    std::istringstream fields(line);
    fields >> key;
    if (key == "WIDTH") fields >> p.width;
    if (key == "HEIGHT") fields >> p.height;
    if (key == "DEPTH") fields >> depth;
    if (key == "MAXVAL") fields >> maxval;
  }
  if (depth != 4 || maxval != 255 || p.width <= 0 || p.height <= 0) return {};
  p.rgba.resize(size_t(p.width) * p.height);
  in.read(reinterpret_cast<char *>(p.rgba.data()), std::streamsize(p.rgba.size() * 4));
  if (!in) return {};
  return p;
}

// The loading's rule: output row y is the picture's row y, mirrored, with
// alpha 0 for pure black and 255 for every other colour.
std::vector<Rgba8> texels_of(const Picture &p) {
  std::vector<Rgba8> out;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgba8 c = p.rgba[size_t(y) * p.width + (p.width - 1 - x)];
      out.push_back({c.r, c.g, c.b, uint8_t(c.r == 0 && c.g == 0 && c.b == 0 ? 0 : 255)});
    }
  return out;
}

}  // namespace

TEST_F(GLTest, WebPLoadsWithTheTexelsItsDecodingGives) {
  fx::Texture_InitSystem();
  const struct {
    const char *file;
    Picture picture;
  } cases[] = {
      {"lossless_rgb.webp", small_picture()},
      {"lossless_rgba.webp", small_picture()},
      {"lossy_rgb.webp", read_pam(kDir + "lossy_rgb.pam")},
      {"lossy_rgba.webp", read_pam(kDir + "lossy_rgba.pam")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_FALSE(c.picture.rgba.empty()) << "no expected pixels";
    const ofx_handle t = held(fx::Texture_Load((kDir + c.file).c_str()));
    ASSERT_NE(t, 0);
    const Record &r = record(t);
    ASSERT_EQ(r.width, c.picture.width);
    ASSERT_EQ(r.height, c.picture.height);
    const std::vector<Rgba8> expected = texels_of(c.picture);
    int differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      Rgba8 got;
      std::memcpy(&got, r.pixels + i * 4, 4);
      if (got != expected[i] && ++differing <= 4)
        ADD_FAILURE() << "texel " << i % r.width << ", " << i / r.width << ": " << got << ", expected " << expected[i];
    }
    EXPECT_EQ(differing, 0);
  }
}
