// What a file's size costs: nothing by itself. Files of a few KB on disk that
// claim gigabytes (sparse files) are read only as far as their format's
// reader needs: a valid picture padded to 4 GiB loads with its pixels, a
// signature with nothing after it is refused, and neither is read whole. The
// counts of bytes read follow the loader's documented rule: formats that mark
// their own end are read in pieces of 64 KiB doubling while the reader asks
// for more; others whole up to 400 MiB, and not at all above that.
// windows.h before FreeImage.h, which otherwise defines the Windows types itself.
#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  define PSAPI_VERSION 2
#  include <windows.h>
#  include <psapi.h>
#else
#  include <sys/resource.h>
#endif

#include <FreeImage.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "texture/image.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using texture_test::ImageDir;

namespace {

using File = std::vector<uint8_t>;
constexpr uint64_t kKiB = 1024, kGiB = kKiB * kKiB * kKiB;

void put32be(File &b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

void chunk(File &b, const char *type, const File &data) {
  put32be(b, static_cast<uint32_t>(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  put32be(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(data.size() + 4))));
}

const File kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// An 8-bit RGB PNG of `width` x `height` whose pixel (x, y) is colour(x, y),
// rows unfiltered; level 0 stores the rows as they are, so noise stays as
// large as it is.
template <typename Colour>
File png(uint32_t width, uint32_t height, Colour colour, int level = Z_DEFAULT_COMPRESSION) {
  File ihdr;
  put32be(ihdr, width);
  put32be(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  File rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);
    for (uint32_t x = 0; x < width; ++x) {
      const auto c = colour(x, y);
      rows.insert(rows.end(), {c[0], c[1], c[2]});
    }
  }
  File packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf n = static_cast<uLongf>(packed.size());
  compress2(packed.data(), &n, rows.data(), static_cast<uLong>(rows.size()), level);
  packed.resize(n);
  File b = kSignature;
  chunk(b, "IHDR", ihdr);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

std::array<uint8_t, 3> gradient(uint32_t x, uint32_t y) {
  return {uint8_t(40 * x + 1), uint8_t(50 * y + 2), uint8_t(7 * x * y + 3)};
}
File small_png() { return png(7, 5, gradient); }

// About 150 KB of rows that do not compress, so the file spans several pieces.
File large_png() {
  std::mt19937 noise(29);
  return png(
      220, 220,
      [&](uint32_t, uint32_t) {
        return std::array<uint8_t, 3>{uint8_t(noise()), uint8_t(noise()), 1};
      },
      0);
}

// An uncompressed 24-bit TGA; the format does not mark its own end.
File tga(uint16_t width, uint16_t height) {
  File b = {
      0,  0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
      24, 0};
  b.resize(b.size() + size_t(width) * height * 3, 0x80);
  return b;
}

// Writes `bytes` and extends the file to `size` with a hole: nothing more
// reaches the disk.
std::string sparse(const ImageDir &dir, const std::string &name, const File &bytes, uint64_t size) {
  const std::string path = dir.path(name);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::resize_file(path, size);
  EXPECT_EQ(std::filesystem::file_size(path), size) << path;
  return path;
}

// The smallest piece of the loader's sequence (64 KiB doubling) that holds
// `bytes`.
uint64_t piece_holding(uint64_t bytes) {
  uint64_t piece = 64 * kKiB;
  while (piece < bytes) piece *= 2;
  return piece;
}

// The process's peak resident memory so far.
uint64_t peak_resident_bytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
#else
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * kKiB;
#endif
}

}  // namespace

TEST(ImageFileSize, ReadsOnlyWhatTheReaderNeeds) {
  ImageDir dir;
  const File large = large_png();
  ASSERT_GT(large.size(), 128 * kKiB);  // the case spans three pieces
  File cut(large.begin(), large.begin() + 100 * kKiB);
  const File signature_only = kSignature;
  struct Case {
    const char *name;
    ofx::texture::ImageFormat format;
    File head;
    uint64_t size;
    bool accepted;
    uint64_t read;  // bytes the loader reads
    uint32_t width, height;
  } cases[] = {
      {"padded.png", ofx::texture::ImageFormat::png, small_png(), 4 * kGiB - 1, true, 64 * kKiB, 7, 5},
      {"signature.png", ofx::texture::ImageFormat::png, signature_only, 3 * kGiB, false, 64 * kKiB, 0, 0},
      {"large_padded.png", ofx::texture::ImageFormat::png, large, 3 * kGiB, true, piece_holding(large.size()), 220,
       220},
      // Zeros where the rest of the IDAT should be: its CRC, checked once
      // the chunk's length is read, is wrong and stops the reading.
      {"cut_padded.png", ofx::texture::ImageFormat::png, cut, 3 * kGiB, false, piece_holding(large.size()), 0, 0},
      // A file whose reader may look at its end is read whole, or not at all.
      {"padded.tga", ofx::texture::ImageFormat::targa, tga(3, 2), 1024 * kKiB, true, 1024 * kKiB, 3, 2},
      {"sparse.tga", ofx::texture::ImageFormat::targa, tga(3, 2), 3 * kGiB, false, 0, 0, 0},
      {"small.png", ofx::texture::ImageFormat::png, small_png(), small_png().size(), true, small_png().size(), 7, 5},
  };
  for (const Case &c : cases) {
    const std::string path = sparse(dir, c.name, c.head, c.size);
    ofx::texture::FileBytes file;
    ofx::texture::Plan plan;
    uint64_t read = 0;
    EXPECT_EQ(ofx::texture::read_and_plan(path.c_str(), c.format, file, plan, &read), c.accepted) << c.name;
    EXPECT_EQ(read, c.read) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(file.data, nullptr) << c.name;
      continue;
    }
    EXPECT_EQ(file.size, c.read) << c.name;
    EXPECT_EQ(plan.width, c.width) << c.name;
    EXPECT_EQ(plan.height, c.height) << c.name;
  }
}

using ImageFileSizeLoad = GLTest;

TEST_F(ImageFileSizeLoad, SparseFilesOfGigabytesCostTheirPictureOnly) {
  ImageDir dir;
  const std::string padded = sparse(dir, "padded.png", small_png(), 4 * kGiB - 1);
  const std::string signature_only = sparse(dir, "signature.png", kSignature, 3 * kGiB);

  EXPECT_EQ(fx::Texture_Load(signature_only.c_str()), 0);
  const ofx_handle t = fxtest::held(fx::Texture_Load(padded.c_str()));
  ASSERT_NE(t, 0);
  ASSERT_EQ(fx::Texture_Width(t), 7);
  ASSERT_EQ(fx::Texture_Height(t), 5);
  // Turned by 180 degrees: texel (x, y) is the picture's (6 - x, y).
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const auto c = gradient(uint32_t(6 - x), uint32_t(y));
      EXPECT_EQ(fx::Texture_PickRed(t, x, y), c[0]) << x << ", " << y;
      EXPECT_EQ(fx::Texture_PickGreen(t, x, y), c[1]) << x << ", " << y;
      EXPECT_EQ(fx::Texture_PickBlue(t, x, y), c[2]) << x << ", " << y;
    }
  // Either file read whole would have taken gigabytes.
  EXPECT_LT(peak_resident_bytes(), kGiB);
}
