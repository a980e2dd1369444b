// Test images made with FreeImage: bitmaps in memory and files in a
// directory of the test's own.
#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace texture_test {

struct Rgba8 {
  uint8_t r, g, b, a;
  bool operator==(const Rgba8 &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Rgba8 &p) {
  return os << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}

// A 24- or 32-bit bitmap of a picture given top row first, left to right.
inline FIBITMAP *bitmap_of(int width, int height, int bpp, const std::vector<Rgba8> &picture) {
  FIBITMAP *dib = FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  for (int y = 0; y < height; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, height - 1 - y);  // FreeImage counts rows bottom up
    for (int x = 0; x < width; ++x) {
      const Rgba8 &p = picture[y * width + x];
      BYTE *q = line + x * (bpp / 8);
      q[FI_RGBA_RED] = p.r;
      q[FI_RGBA_GREEN] = p.g;
      q[FI_RGBA_BLUE] = p.b;
      if (bpp == 32) q[FI_RGBA_ALPHA] = p.a;
    }
  }
  return dib;
}

// A file of the test's own; the directory goes when the test ends.
class ImageDir {
 public:
  ImageDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("orvane_texture_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ImageDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Saves and unloads the bitmap; the file's path.
  std::string save(FIBITMAP *dib, FREE_IMAGE_FORMAT format, const std::string &name) const {
    const std::string file = (path_ / name).string();
    EXPECT_TRUE(FreeImage_Save(format, dib, file.c_str(), 0)) << file;
    FreeImage_Unload(dib);
    return file;
  }
  std::string path(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace texture_test
