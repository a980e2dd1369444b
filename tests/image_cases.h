// Shared by the per-family image tests (test_image_<family>.cpp): fixtures
// laid out byte by byte, the reader's verdict on them, and what a texture
// loaded from them must hold, in its client copy and in GL's level 0.
#pragma once

#include <FreeImage.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fx.h"
#include "refusal.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture_images.h"
#include "texture_support.h"

namespace image_cases {

using File = std::vector<uint8_t>;

inline void put8(File &b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void put16le(File &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32le(File &b, uint32_t v) {
  put16le(b, v & 0xffff);
  put16le(b, v >> 16);
}
inline void put16be(File &b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put32be(File &b, uint32_t v) {
  put16be(b, v >> 16);
  put16be(b, v & 0xffff);
}
inline void put(File &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
inline void put(File &b, const File &more) { b.insert(b.end(), more.begin(), more.end()); }

inline void write_file(const std::string &path, const File &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The reader's plan for `file` named as `format`; false when it refuses.
inline bool plans(FREE_IMAGE_FORMAT format, const File &file, ofx::texture::Plan &plan) {
  return ofx::texture::plan_image(ofx::texture::image_format(format), ofx::texture::Bytes{file.data(), file.size()},
                                  plan);
}
inline bool plans(FREE_IMAGE_FORMAT format, const File &file) {
  ofx::texture::Plan plan;
  return plans(format, file, plan);
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};

// A picture, top row first, left to right. Width 0: the file is refused.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  const Rgb &at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

inline Picture picture(int width, int height, const std::function<Rgb(int, int)> &colour) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.rgb.push_back(colour(x, y));
  return p;
}

inline bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The texture holds the picture top row first, each row from its right edge
// to its left (the 180-degree turn against GL's bottom-up rows), black keyed
// out; GL's level 0 holds the same texels where GLU did not rescale it.
inline ::testing::AssertionResult holds(ofx_handle t, const Picture &p) {
  if (t == 0) return ::testing::AssertionFailure() << "no texture";
  if (fx::Texture_Width(t) != p.width || fx::Texture_Height(t) != p.height)
    return ::testing::AssertionFailure() << "size " << fx::Texture_Width(t) << " x " << fx::Texture_Height(t)
                                         << ", not " << p.width << " x " << p.height;
  std::vector<texture_test::Rgba8> want;
  for (int y = 0; y < p.height; ++y)
    for (int x = p.width - 1; x >= 0; --x) {
      const Rgb &c = p.at(x, y);
      want.push_back({c.r, c.g, c.b, uint8_t((c.r | c.g | c.b) == 0 ? 0 : 255)});
    }
  const auto *got = reinterpret_cast<const texture_test::Rgba8 *>(texture_test::record(t).pixels);
  for (size_t i = 0; i < want.size(); ++i)
    if (!(got[i] == want[i]))
      return ::testing::AssertionFailure()
             << "texel (" << i % p.width << ", " << i / p.width << ") is " << got[i] << ", not " << want[i];
  if (power_of_two(p.width) && power_of_two(p.height)) {
    const std::vector<texture_test::Rgba8> gl =
        texture_test::level0(texture_test::record(t).glTexture, p.width, p.height);
    for (size_t i = 0; i < want.size(); ++i)
      if (!(gl[i] == want[i]))
        return ::testing::AssertionFailure()
               << "GL texel (" << i % p.width << ", " << i / p.width << ") is " << gl[i] << ", not " << want[i];
  }
  return ::testing::AssertionSuccess();
}

struct Case {
  std::string name;  // the file's name, which gives its format
  File bytes;
  Picture picture;  // width 0: refused
};

// Each file loaded through Texture_Load: its picture, or a refusal with no GL
// call.
inline void expect_loads(const std::vector<Case> &cases) {
  fx::Texture_InitSystem();
  texture_test::ImageDir dir;
  for (const Case &c : cases) {
    const std::string file = dir.path(c.name);
    write_file(file, c.bytes);
    if (c.picture.width == 0) {
      EXPECT_TRUE(refusal_test::refused(file, c.bytes)) << c.name;
      continue;
    }
    EXPECT_TRUE(holds(texture_test::held(fx::Texture_Load(file.c_str())), c.picture)) << c.name;
  }
}

}  // namespace image_cases
