// PNG palette pictures: every pixel must index an entry of PLTE. Fixtures
// are laid out here from a picture of indices: rows packed at 1, 2, 4 or 8
// bits, each filtered by the filter the case names (the filters the PNG format
// defines, applied forwards here), Adam7 passes when interlaced,
// deflated by zlib; expected pixels are the palette's entries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#  include <sys/mman.h>
#endif

#include "gl_context.h"
#include "image_cases.h"

using fxtest::GLTest;
using namespace image_cases;

namespace {

const std::vector<Rgb> kPalette = {{200, 30, 30},  {30, 200, 30}, {30, 30, 200}, {250, 250, 20},
                                   {20, 250, 250}, {90, 20, 90},  {7, 7, 7},     {255, 255, 255}};

void chunk(File &b, const char *type, const File &data) {
  put_be32(b, uint32_t(data.size()));
  File typed(type, type + 4);
  put(typed, data);
  put(b, typed);
  put_be32(b, uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

struct Indexed {
  int width, height, depth;
  std::vector<uint8_t> index;  // top row first
  size_t entries = 8;          // of PLTE; 0 for none
  bool interlaced = false;
  int filter = 0;  // for every row, 5: each row the next filter in turn
};

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filtered rows of the pixels (x, y) of one pass.
void put_pass(File &out, const Indexed &p, int x0, int y0, int dx, int dy, int &row_number) {
  const int w = (p.width - x0 + dx - 1) / dx;
  if (w <= 0 || y0 >= p.height) return;
  const size_t bytes = (size_t(w) * p.depth + 7) / 8;
  File previous(bytes, 0);
  for (int y = y0; y < p.height; y += dy) {
    File raw(bytes, 0);
    for (int i = 0; i < w; ++i) {
      const size_t bit = size_t(i) * p.depth;
      raw[bit / 8] |= uint8_t(p.index[size_t(y) * p.width + x0 + i * dx] << (8 - p.depth - bit % 8));
    }
    const int filter = p.filter == 5 ? row_number % 5 : p.filter;
    ++row_number;
    out.push_back(uint8_t(filter));
    for (size_t i = 0; i < bytes; ++i) {
      const int a = i ? raw[i - 1] : 0, b = previous[i], c = i ? previous[i - 1] : 0;
      const int predictor = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
      out.push_back(uint8_t(raw[i] - predictor));
    }
    previous = raw;
  }
}

File png(const Indexed &p) {
  File b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  File ihdr;
  put_be32(ihdr, p.width);
  put_be32(ihdr, p.height);
  ihdr.insert(ihdr.end(), {uint8_t(p.depth), 3, 0, 0, uint8_t(p.interlaced)});
  chunk(b, "IHDR", ihdr);
  if (p.entries) {
    File plte;
    for (size_t i = 0; i < p.entries; ++i)
      plte.insert(plte.end(), {kPalette[i % 8].r, kPalette[i % 8].g, kPalette[i % 8].b});
    chunk(b, "PLTE", plte);
  }
  File rows;
  int row_number = 0;
  if (p.interlaced) {
    const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto &q : kPass) put_pass(rows, p, q[0], q[1], q[2], q[3], row_number);
  } else {
    put_pass(rows, p, 0, 0, 1, 1, row_number);
  }
  uLongf size = compressBound(uLong(rows.size()));
  File z(size);
  EXPECT_EQ(compress(z.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
  z.resize(size);
  chunk(b, "IDAT", z);
  chunk(b, "IEND", {});
  return b;
}

std::vector<uint8_t> indices(int width, int height, int colours) {
  std::vector<uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(uint8_t((x + 3 * y) % colours));
  return v;
}
std::vector<uint8_t> with(std::vector<uint8_t> v, size_t at, uint8_t index) {
  v[at] = index;
  return v;
}

Picture shown(const Indexed &p) {
  return picture(p.width, p.height, [&](int x, int y) { return kPalette[p.index[size_t(y) * p.width + x] % 8]; });
}

}  // namespace

// Each depth, with and without interlacing and under every filter: the
// picture loads when its indices stay inside PLTE, and is refused when one
// pixel (first, last, or seen only in Adam7's last pass) reaches past it.
TEST_F(GLTest, ImagePngPaletteIndicesPastPlteAreRefused) {
  std::vector<Case> cases;
  for (const int depth : {1, 2, 4, 8}) {
    const int colours = depth == 1 ? 1 : depth == 2 ? 3 : 5;  // fewer than the depth allows
    for (const bool interlaced : {false, true}) {
      for (const int filter : {0, 1, 2, 3, 4, 5}) {
        const std::string name =
            "d" + std::to_string(depth) + (interlaced ? "_adam7" : "") + "_f" + std::to_string(filter);
        const Indexed good{13, 9, depth, indices(13, 9, colours), size_t(colours), interlaced, filter};
        cases.push_back({name + ".png", png(good), shown(good)});
        for (const size_t at : {size_t{0}, size_t{13 * 9 - 1}, size_t{13 * 1 + 5}}) {  // (5, 1): Adam7's last pass
          Indexed bad = good;
          bad.index = with(good.index, at, uint8_t(colours));
          cases.push_back({name + "_past_at_" + std::to_string(at) + ".png", png(bad), {}});
        }
      }
    }
  }
  expect_loads(cases);
}

// Filtered bytes are not indices: small filtered bytes that unfilter past the
// palette are refused, large ones that unfilter inside it load.
TEST(ImagePng, IndicesAreCheckedAfterUnfiltering) {
  // Sub of 1, 1, 1 is 1, 2, 3: index 3 past a palette of 3.
  const Indexed rising{3, 1, 8, {1, 2, 3}, 3, false, 1};
  EXPECT_FALSE(plans(FIF_PNG, png(rising)));
  // Sub of 2, 0xff is 2, 1: both inside.
  const Indexed falling{2, 1, 8, {2, 1}, 3, false, 1};
  EXPECT_TRUE(plans(FIF_PNG, png(falling)));
  // Up, Average and Paeth of a second row equal to the first.
  for (int filter : {2, 3, 4}) {
    EXPECT_TRUE(plans(FIF_PNG, png(Indexed{3, 2, 8, {2, 2, 2, 2, 2, 2}, 3, false, filter}))) << filter;
    EXPECT_FALSE(plans(FIF_PNG, png(Indexed{3, 2, 8, {2, 2, 2, 2, 3, 2}, 3, false, filter}))) << filter;
  }
}

// A palette of every entry the depth reaches needs no scan; a palette
// picture without PLTE, or with one not of whole entries, has no colours.
TEST_F(GLTest, ImagePngPaletteItselfMustBeWhole) {
  const Indexed full{8, 4, 2, indices(8, 4, 4), 4};
  const Indexed none{8, 4, 2, indices(8, 4, 4), 0};
  File broken = png(full);
  // PLTE's length one byte short (its CRC made right again).
  const size_t plte = 8 + 25;
  broken[plte + 3] = 11;
  broken.erase(broken.begin() + long(plte + 8 + 11));
  const uint32_t crc = uint32_t(crc32(0, broken.data() + plte + 4, 4 + 11));
  for (int i = 0; i < 4; ++i) broken[plte + 8 + 11 + i] = uint8_t(crc >> (24 - 8 * i));
  expect_loads({
      {"full_palette.png", png(full), shown(full)},
      {"no_plte.png", png(none), {}},
      {"plte_not_whole.png", broken, {}},
  });
}

namespace {

// A 1 x 1 truecolour PNG of `rgb`, with `extra` chunks (type, data) between
// IHDR and IDAT.
File rgb_png(Rgb rgb, const std::vector<std::pair<const char *, File>> &extra) {
  File b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  File ihdr;
  put_be32(ihdr, 1);
  put_be32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(b, "IHDR", ihdr);
  for (const auto &[type, data] : extra) chunk(b, type, data);
  const File row = {0, rgb.r, rgb.g, rgb.b};
  uLongf size = compressBound(uLong(row.size()));
  File z(size);
  EXPECT_EQ(compress(z.data(), &size, row.data(), uLong(row.size())), Z_OK);
  z.resize(size);
  chunk(b, "IDAT", z);
  chunk(b, "IEND", {});
  return b;
}

File be32(uint32_t v) {
  File f;
  put_be32(f, v);
  return f;
}

}  // namespace

// The colour-space chunks reach the decoder, which corrects each sample by
// the file's gamma for a display gamma of 2.2: out = 255 * (in / 255) ^
// (1 / (gAMA * 2.2)). sRGB stands for a gamma of 1 / 2.2 and overrides
// gAMA (a decoder that knows sRGB ignores gAMA and cHRM).
TEST_F(GLTest, ImagePngGammaChunksReachTheDecoder) {
  const Rgb in{128, 64, 200};
  const auto corrected = [&](double file_gamma) {
    const auto one = [&](uint8_t v) { return 255.0 * std::pow(v / 255.0, 1.0 / (file_gamma * 2.2)); };
    return std::array<double, 3>{one(in.r), one(in.g), one(in.b)};
  };
  const File chrm = [] {  // the sRGB primaries and white point, in 1/100000
    File f;
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) put_be32(f, v);
    return f;
  }();
  const struct {
    const char *name;
    std::vector<std::pair<const char *, File>> chunks;
    double gamma;  // the file's, as the decoder applies it
  } cases[] = {
      {"plain", {}, 1 / 2.2},
      {"gama_1", {{"gAMA", be32(100000)}}, 1.0},
      {"gama_0.7", {{"gAMA", be32(70000)}}, 0.7},
      {"srgb_over_gama_1", {{"gAMA", be32(100000)}, {"sRGB", {0}}}, 1 / 2.2},
      {"gama_1_chrm", {{"gAMA", be32(100000)}, {"cHRM", chrm}}, 1.0},
  };
  start_textures();
  texture_test::ImageDir dir;
  for (const auto &c : cases) {
    const std::string file = dir.path(std::string(c.name) + ".png");
    fxtest::write_file(file, rgb_png(in, c.chunks));
    const ofx_handle t = fxtest::held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << c.name;
    const std::array<double, 3> want = corrected(c.gamma);
    const int got[3] = {fx::Texture_PickRed(t, 0, 0), fx::Texture_PickGreen(t, 0, 0), fx::Texture_PickBlue(t, 0, 0)};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1.0) << c.name << " channel " << i;
  }
}

// A chunk is whole only with every byte of its CRC in the file: the last
// chunk, its CRC's final byte 00 (so that a missing byte read as 0 would
// match), is refused when that byte is cut off.
TEST(ImagePng, TheLastChunkMustHoldItsWholeCrc) {
  File iend;
  for (uint32_t v = 0; v < 0x10000 && iend.empty(); ++v) {
    const uint8_t typed[6] = {'I', 'E', 'N', 'D', uint8_t(v >> 8), uint8_t(v)};
    if ((crc32(0, typed, 6) & 0xff) == 0) iend = {uint8_t(v >> 8), uint8_t(v)};
  }
  ASSERT_EQ(iend.size(), 2u);
  File file = rgb_png({10, 20, 30}, {});
  file.resize(file.size() - 12);  // the empty IEND
  chunk(file, "IEND", iend);
  ASSERT_EQ(file.back(), 0);
  EXPECT_TRUE(plans(FIF_PNG, file));
  file.pop_back();
  EXPECT_FALSE(plans(FIF_PNG, file));
}

// Pictures whose Adam7 passes are empty or one pixel wide, and rows whose
// bits end one past a byte (9 and 1 pixels at 1 bit): each row's length and
// each pass's rows count exactly, so these load, and one index past PLTE in
// the last pixel is still found.
TEST_F(GLTest, ImagePngSmallAndOddSizedPicturesCountTheirRowsExactly) {
  std::vector<Case> cases;
  const int sizes[][2] = {{1, 1}, {1, 8}, {8, 1}, {9, 3}, {2, 2}, {3, 5}, {17, 2}};
  for (const auto &size : sizes) {
    for (const int depth : {1, 2, 4, 8}) {
      const int colours = depth == 1 ? 1 : 3;
      for (const bool interlaced : {false, true}) {
        const std::string name = std::to_string(size[0]) + "x" + std::to_string(size[1]) + "_d" +
                                 std::to_string(depth) + (interlaced ? "_adam7" : "");
        const Indexed good{size[0], size[1], depth, indices(size[0], size[1], colours), size_t(colours), interlaced, 5};
        cases.push_back({name + ".png", png(good), shown(good)});
        Indexed bad = good;
        bad.index = with(good.index, good.index.size() - 1, uint8_t(colours));
        cases.push_back({name + "_past.png", png(bad), {}});
      }
    }
  }
  expect_loads(cases);
}

#ifndef _WIN32
// A chunk's length is at most 2^31 - 1 (PNG's limit): a text chunk of that
// length, zeros with its CRC right, is passed over; one of 2^31 bytes is
// refused. The files lie in an anonymous mapping, whose untouched pages all
// read as the one zero page, so they cost no memory.
TEST(ImagePng, ChunkLengthsStopAtTwoGibibytesLessOne) {
  const File head = [] {
    File b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    File ihdr;
    put_be32(ihdr, 1);
    put_be32(ihdr, 1);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    chunk(b, "IHDR", ihdr);
    return b;
  }();
  const File tail = [] {  // IDAT and IEND of the same 1 x 1 picture
    File b = rgb_png({10, 20, 30}, {});
    return File(b.begin() + 8 + 25, b.end());
  }();
  for (const uint64_t length : {uint64_t{0x7fffffff}, uint64_t{0x80000000}}) {
    const size_t size = head.size() + 12 + length + tail.size();
    void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto *p = static_cast<uint8_t *>(map);
    std::memcpy(p, head.data(), head.size());
    uint8_t *text = p + head.size();
    fxtest::store_be32(text, uint32_t(length));
    std::memcpy(text + 4, "tEXt", 4);
    uLong crc = crc32(0, text + 4, 4);
    for (uint64_t at = 0; at < length; at += 1u << 30)
      crc = crc32(crc, text + 8 + at, uInt(std::min<uint64_t>(length - at, 1u << 30)));
    fxtest::store_be32(text + 8 + length, uint32_t(crc));
    std::memcpy(text + 12 + length, tail.data(), tail.size());
    ofx::texture::Plan plan;
    EXPECT_EQ(plans(FIF_PNG, p, size, plan), length == 0x7fffffff) << length;
    munmap(map, size);
  }
}
#endif

// Grey rows of one bit a pixel whose bits end one past a byte (1, 9 and 17
// pixels): each row takes its last partial byte, so the next row's filter
// byte is found after it, whatever the pixels' bytes hold.
TEST_F(GLTest, ImagePngRowsEndingOnePastAByteKeepTheirLastByte) {
  std::vector<Case> cases;
  for (const int width : {1, 9, 17}) {
    File b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}, ihdr, rows;
    put_be32(ihdr, uint32_t(width));
    put_be32(ihdr, 3);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    chunk(b, "IHDR", ihdr);
    for (int y = 0; y < 3; ++y) {
      rows.push_back(0);
      rows.insert(rows.end(), size_t(width + 7) / 8, 0xff);  // white, the padding bits set too
    }
    uLongf size = compressBound(uLong(rows.size()));
    File z(size);
    EXPECT_EQ(compress(z.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
    z.resize(size);
    chunk(b, "IDAT", z);
    chunk(b, "IEND", {});
    cases.push_back({"grey1_" + std::to_string(width) + ".png", b, picture(width, 3, [](int, int) {
                       return Rgb{255, 255, 255};
                     })});
  }
  expect_loads(cases);
}
