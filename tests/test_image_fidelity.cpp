// Pictures that FreeImage's decoders would show with other pixels than the
// file holds, through Texture_Load: 16-bit and floating-point samples, PCX
// of 16 and 4 colours and raw rows, DXT sizes and colour blocks, indexed PSD
// (TARGA and netpbm: test_image_tga.cpp, test_image_pnm.cpp). Each
// fixture is laid out here byte by byte from its format's description, and
// its expected pixels come from that description, not from a decoder.
#include <FreeImage.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fx.h"
#include "image_bytes.h"
#include "gl_context.h"
#include "texture_images.h"
#include "texture_support.h"
#include "refusal.h"

using fxtest::GLTest;
using namespace texture_test;

using fxtest::File;
using fxtest::grey;
using fxtest::Picture;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;
using fxtest::put_f32le;
using fxtest::put_le16;
using fxtest::put_le32;
using fxtest::Rgb;
using fxtest::texel_difference;
using fxtest::text;
using fxtest::write_file;

namespace {

struct Case {
  const char *name;  // file name, which gives the format
  File bytes;
  Picture picture;  // width 0: the file is refused
};

void expect_cases(const std::vector<Case> &cases) {
  fx::Texture_InitSystem();
  ImageDir dir;
  for (const Case &c : cases) {
    const std::string file = dir.path(c.name);
    write_file(file, c.bytes);
    if (c.picture.width == 0) {
      EXPECT_TRUE(refusal_test::refused(file, c.bytes)) << c.name << " should be refused";
      continue;
    }
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    EXPECT_NE(t, 0) << c.name;
    if (t == 0) continue;
    const Record &r = record(t);
    EXPECT_EQ(r.width, c.picture.width) << c.name;
    EXPECT_EQ(r.height, c.picture.height) << c.name;
    if (r.width == c.picture.width && r.height == c.picture.height) {
      EXPECT_EQ(texel_difference(r.pixels, c.picture), "") << c.name;
    }
  }
}

const Picture kRefused{0, 0, {}};

// ---------------------------------------------------------------- PCX

// A PCX file: header, the plane lines of each row (each `line` bytes, given
// whole), raw or run-length, then the 256-colour palette when given.
File pcx(uint8_t bits, uint8_t planes, uint16_t width, uint16_t height, uint16_t line, bool rle, const File &palette16,
         uint16_t palette_info, const std::vector<File> &lines, const File &palette256 = {}) {
  File b = {10, 5, uint8_t(rle ? 1 : 0), bits};
  put_le16(b, 0);
  put_le16(b, 0);
  put_le16(b, width - 1u);
  put_le16(b, height - 1u);
  put_le16(b, 72);
  put_le16(b, 72);
  File pal = palette16;
  pal.resize(48, 0);
  put(b, pal);
  b.push_back(0);
  b.push_back(planes);
  put_le16(b, line);
  put_le16(b, palette_info);
  b.resize(128, 0);
  for (const File &l : lines) {
    EXPECT_EQ(l.size(), line);
    for (size_t x = 0; x < l.size();) {
      size_t run = 1;
      while (rle && x + run < l.size() && run < 63 && l[x + run] == l[x]) ++run;
      if (rle && (run > 1 || l[x] >= 0xc0)) b.push_back(uint8_t(0xc0 | run));
      b.push_back(l[x]);
      x += run;
    }
  }
  if (!palette256.empty()) {
    b.push_back(0x0c);
    File pal256 = palette256;
    pal256.resize(768, 0);
    put(b, pal256);
  }
  return b;
}

// 16 colours, colour 0 black.
File palette16() {
  File p;
  for (int i = 0; i < 16; ++i) p.insert(p.end(), {uint8_t(i * 16), uint8_t(i * 15), uint8_t(i * 37 % 256)});
  return p;
}

Picture indexed(int width, int height, const std::vector<int> &index, const File &palette) {
  Picture p{width, height, {}};
  for (int i : index) p.rgb.push_back({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
  return p;
}

// Rows of 4-bit indices packed two a byte, the left pixel in the high bits.
File nibbles(const std::vector<int> &index, size_t line) {
  File b(line, 0);
  for (size_t x = 0; x < index.size(); ++x) b[x / 2] |= uint8_t(index[x] << (x % 2 ? 0 : 4));
  return b;
}

// The same row as four planes of 1 bit, plane 0 holding each index's low bit.
std::vector<File> bit_planes(const std::vector<int> &index, size_t line) {
  std::vector<File> planes(4, File(line, 0));
  for (size_t x = 0; x < index.size(); ++x)
    for (int p = 0; p < 4; ++p)
      if (index[x] >> p & 1) planes[p][x / 8] |= uint8_t(0x80 >> x % 8);
  return planes;
}

std::vector<Case> pcx_cases() {
  const File pal = palette16();
  // 5 x 2, an odd width: indices 0-4, then 11-15.
  const std::vector<int> top = {0, 1, 2, 3, 4}, bottom = {11, 12, 13, 14, 15};
  std::vector<int> both = top;
  both.insert(both.end(), bottom.begin(), bottom.end());
  const Picture sixteen = indexed(5, 2, both, pal);
  std::vector<File> planar;
  for (const auto &row : {top, bottom})
    for (const File &plane : bit_planes(row, 2)) planar.push_back(plane);
  // 4 colours packed four a byte: 0 1 2 3 | 1 (then padding), then 3 2 1 0 | 2.
  const std::vector<File> two_bits = {{0x1b, 0x40}, {0xe4, 0x80}};
  // 8-bit rows and a palette of their own.
  File pal256;
  for (int i = 0; i < 256; ++i) pal256.insert(pal256.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  const std::vector<File> eight = {{0, 10, 20, 30}, {40, 50, 60, 70}, {80, 90, 200, 255}};
  const std::vector<int> eight_index = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 255};
  // 1 bit: 10 x 2, set bits white.
  const std::vector<File> mono = {{0xa5, 0x40}, {0x0f, 0xc0}};
  Picture bw{10, 2, {}};
  for (const File &row : mono)
    for (int x = 0; x < 10; ++x) {
      const uint8_t v = row[x / 8] >> (7 - x % 8) & 1 ? 255 : 0;
      bw.rgb.push_back({v, v, v});
    }
  return {
      {"packed4.pcx", pcx(4, 1, 5, 2, 4, true, pal, 1, {nibbles(top, 4), nibbles(bottom, 4)}), sixteen},
      {"packed4_raw.pcx", pcx(4, 1, 5, 2, 4, false, pal, 1, {nibbles(top, 4), nibbles(bottom, 4)}), sixteen},
      {"planar4_odd_width.pcx", pcx(1, 4, 5, 2, 2, true, pal, 1, planar), sixteen},
      {"planar4_raw.pcx", pcx(1, 4, 5, 2, 2, false, pal, 1, planar), sixteen},
      {"cga.pcx", pcx(2, 1, 5, 2, 2, true, pal, 1, two_bits), indexed(5, 2, {0, 1, 2, 3, 1, 3, 2, 1, 0, 2}, pal)},
      {"raw8.pcx", pcx(8, 1, 4, 3, 4, false, {}, 1, eight, pal256), indexed(4, 3, eight_index, pal256)},
      {"rle8.pcx", pcx(8, 1, 4, 3, 4, true, {}, 1, eight, pal256), indexed(4, 3, eight_index, pal256)},
      {"raw1.pcx", pcx(1, 1, 10, 2, 2, false, {}, 1, mono), bw},
      {"rle1.pcx", pcx(1, 1, 10, 2, 2, true, {}, 1, mono), bw},
      // No palette, and the header says grey.
      {"grey8.pcx", pcx(8, 1, 4, 3, 4, true, {}, 2, eight),
       grey(4, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 255})},
      {"grey8_raw.pcx", pcx(8, 1, 4, 3, 4, false, {}, 2, eight),
       grey(4, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 255})},
      // Too short to end with a palette, and beginning with the byte that
      // marks one.
      {"grey8_short.pcx", pcx(8, 1, 2, 2, 2, true, {}, 2, {{12, 0}, {200, 12}}), grey(2, 2, {12, 0, 200, 12})},
      // No palette in a colour picture: its colours are not in the file.
      {"colour8_without_palette.pcx", pcx(8, 1, 4, 3, 4, true, {}, 1, eight), kRefused},
      // A header palette all black: neither are these.
      {"packed4_black_palette.pcx", pcx(4, 1, 5, 2, 4, true, {}, 1, {nibbles(top, 4), nibbles(bottom, 4)}), kRefused},
      {"planar4_black_palette.pcx", pcx(1, 4, 5, 2, 2, true, {}, 1, planar), kRefused},
      // One row, one column, one pixel.
      {"cga_one_row.pcx", pcx(2, 1, 5, 1, 2, true, pal, 1, {two_bits[0]}), indexed(5, 1, {0, 1, 2, 3, 1}, pal)},
      {"rle8_one_column.pcx", pcx(8, 1, 1, 3, 2, true, {}, 1, {{10, 0}, {0, 0}, {255, 7}}, pal256),
       indexed(1, 3, {10, 0, 255}, pal256)},
      {"rgb_one_pixel.pcx", pcx(8, 3, 1, 1, 2, false, {}, 1, {{200, 9}, {100, 9}, {50, 9}}),
       Picture{1, 1, {{200, 100, 50}}}},
      {"raw1_one_row.pcx", pcx(1, 1, 10, 1, 2, false, {}, 1, {mono[0]}),
       Picture{10, 1, std::vector<Rgb>(bw.rgb.begin(), bw.rgb.begin() + 10)}},
      // Red, green, blue and a fourth plane.
      {"rgba_planes.pcx",
       pcx(8, 4, 2, 2, 2, true, {}, 1, {{200, 0}, {100, 0}, {50, 0}, {255, 0}, {1, 9}, {2, 9}, {3, 9}, {0, 0}}),
       Picture{2, 2, {{200, 100, 50}, {0, 0, 0}, {1, 2, 3}, {9, 9, 9}}}},
      // A row missing.
      {"packed4_cut.pcx", pcx(4, 1, 5, 2, 4, true, pal, 1, {nibbles(top, 4)}), kRefused},
  };
}

// ---------------------------------------------------------------- DDS

File dds(const char *fourcc, uint32_t width, uint32_t height, const File &blocks) {
  File b;
  put(b, "DDS ");
  put_le32(b, 124);
  put_le32(b, 0x1007);  // caps, height, width, pixel format
  put_le32(b, height);
  put_le32(b, width);
  b.resize(76, 0);
  put_le32(b, 32);
  put_le32(b, 0x4);  // four-character code
  put(b, fourcc);
  b.resize(128, 0);
  put(b, blocks);
  return b;
}

// 565 colours widened to 8 bits by repeating their top bits.
Rgb expand(uint16_t c) {
  const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
  return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2)};
}

// The four colours of a colour block: four-colour mode thirds (integer
// division), or DXT1's three colours and black when c0 <= c1.
std::vector<Rgb> block_colours(uint16_t c0, uint16_t c1, bool four) {
  const Rgb a = expand(c0), b = expand(c1);
  auto mix = [](Rgb x, Rgb y, int wx, int wy, int d) {
    return Rgb{uint8_t((x.r * wx + y.r * wy) / d), uint8_t((x.g * wx + y.g * wy) / d),
               uint8_t((x.b * wx + y.b * wy) / d)};
  };
  if (four) return {a, b, mix(a, b, 2, 1, 3), mix(a, b, 1, 2, 3)};
  return {a, b, mix(a, b, 1, 1, 2), Rgb{0, 0, 0}};
}

struct ColourBlock {
  uint16_t c0, c1;
  uint32_t indices;  // 2 bits a pixel, row 0 in the low byte, pixel 0 in the low bits
};

File colour_block(const ColourBlock &k) {
  File b;
  put_le16(b, k.c0);
  put_le16(b, k.c1);
  put_le32(b, k.indices);
  return b;
}

// A DXT picture of width x height from its blocks (left to right, top
// row of blocks first); `alpha` bytes come before each colour block in DXT3
// and DXT5. DXT1 blocks with c0 <= c1 are three-colour ones, DXT3 and DXT5
// blocks always four-colour.
Case dxt(const char *name, const char *fourcc, uint32_t width, uint32_t height,
         const std::vector<ColourBlock> &blocks) {
  const bool dxt1 = std::string(fourcc) == "DXT1";
  const uint32_t columns = (width + 3) / 4;
  File data;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!dxt1)  // alpha: explicit nibbles or two endpoints and indices; not shown
      for (int k = 0; k < 8; ++k) data.push_back(uint8_t(0x5a ^ (i * 31 + k * 7)));
    put(data, colour_block(blocks[i]));
  }
  Picture p{int(width), int(height), {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const ColourBlock &k = blocks[(y / 4) * columns + x / 4];
      const uint32_t index = k.indices >> (2 * (4 * (y % 4) + x % 4)) & 3;
      p.rgb.push_back(block_colours(k.c0, k.c1, !dxt1 || k.c0 > k.c1)[index]);
    }
  return {name, dds(fourcc, width, height, data), p};
}

std::vector<Case> dds_cases() {
  // Four-colour blocks of distinct colours and index patterns.
  const std::vector<ColourBlock> four = {{0xf800, 0x001f, 0x1b1b1b1b},
                                         {0x07e0, 0x0010, 0xe4e4e4e4},
                                         {0xffe0, 0x8410, 0x4e4e4e4e},
                                         {0xfc1f, 0x0400, 0x39c6a55a}};
  // c0 < c1 and c0 == c1.
  const std::vector<ColourBlock> low_first = {{0x001f, 0xf800, 0xe4e4e4e4}, {0x8410, 0x8410, 0xfedcba98}};
  return {
      dxt("padded_8x6.dds", "DXT1", 8, 6, four),          dxt("padded_2x2.dds", "DXT1", 2, 2, {four[1]}),
      dxt("padded_5x7.dds", "DXT1", 5, 7, four),          dxt("whole_8x4.dds", "DXT1", 8, 4, {four[0], four[3]}),
      dxt("three_colour.dds", "DXT1", 8, 4, low_first),   dxt("dxt3_low_first.dds", "DXT3", 8, 4, low_first),
      dxt("dxt5_low_first.dds", "DXT5", 8, 4, low_first), dxt("dxt5_low_first_5x3.dds", "DXT5", 5, 3, low_first),
  };
}

// ---------------------------------------------------------------- PSD

// An 8-bit indexed PSD: the palette as 256 reds, 256 greens, 256 blues; the
// resources given; no layers; the indices raw or as PackBits rows, each row
// one literal packet.
File indexed_psd(uint32_t width, uint32_t height, const File &palette, const File &resources,
                 const std::vector<uint8_t> &index, bool packbits) {
  File b;
  put(b, "8BPS");
  put_be16(b, 1);
  b.resize(b.size() + 6, 0);
  put_be16(b, 1);  // one channel
  put_be32(b, height);
  put_be32(b, width);
  put_be16(b, 8);
  put_be16(b, 2);  // indexed
  put_be32(b, 768);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) b.push_back(size_t(3 * i + c) < palette.size() ? palette[3 * i + c] : 0);
  put_be32(b, uint32_t(resources.size()));
  put(b, resources);
  put_be32(b, 0);  // layers and masks
  put_be16(b, packbits ? 1 : 0);
  if (!packbits) {
    b.insert(b.end(), index.begin(), index.end());
    return b;
  }
  for (uint32_t y = 0; y < height; ++y) put_be16(b, width + 1);
  for (uint32_t y = 0; y < height; ++y) {
    b.push_back(uint8_t(width - 1));
    b.insert(b.end(), index.begin() + y * width, index.begin() + (y + 1) * width);
  }
  return b;
}

File resource(uint16_t id, uint16_t value) {
  File b;
  put(b, "8BIM");
  put_be16(b, id);
  put_be16(b, 0);  // empty name
  put_be32(b, 2);
  put_be16(b, value);
  return b;
}

// Written by ImageMagick 6.9.11 (convert in.ppm -type Palette [-compress
// RLE] x.psd) from the picture in `imagemagick_picture`; Pillow reads them
// as that picture. Resolution resource, one layer, no colour count.
const char kImageMagickRaw[] =
    "38425053000100000000000000010000000200000003000800020000030000ff0010(254)ff20(255)f0(255)1c38424"
    "94d03ed00000000001000000001000100010000000100010001000000460000003e0001(11)020000000300010000000"
    "000083842494d6e6f726dff0001000000000c(8)024c31000000010201000103000000000000010201000103";
const char kImageMagickRle[] =
    "38425053000100000000000000010000000200000003000800020000030000ff0010(254)ff20(255)f0(255)1c38424"
    "94d03ed000000000010000000010001000100000001000100010000004e000000460001(11)020000000300010000000"
    "000103842494d6e6f726dff0001000000000c(8)024c3100000100050005020102018002000103800000000000010005"
    "000502010201800200010380";
const Picture imagemagick_picture{3, 2, {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}, {255, 0, 0}, {16, 32, 240}}};

std::vector<Case> psd_cases() {
  const File pal = {255, 0, 0, 0, 200, 0, 16, 32, 240, 0, 0, 0, 90, 90, 90};
  const std::vector<uint8_t> index = {0, 1, 2, 3, 4, 0};
  const Picture p = indexed(3, 2, {0, 1, 2, 3, 4, 0}, pal);
  File both = resource(1046, 5);
  put(both, resource(1047, 3));
  return {
      {"indexed_no_count.psd", indexed_psd(3, 2, pal, {}, index, false), p},
      {"indexed_packbits.psd", indexed_psd(3, 2, pal, {}, index, true), p},
      {"indexed_count_and_transparency.psd", indexed_psd(3, 2, pal, both, index, false), p},
      {"imagemagick.psd", fxtest::unhex(kImageMagickRaw), imagemagick_picture},
      {"imagemagick_rle.psd", fxtest::unhex(kImageMagickRle), imagemagick_picture},
  };
}

}  // namespace

TEST_F(GLTest, ImagePcxOfEveryPaletteFormAndRawRowsLoadsItsColours) { expect_cases(pcx_cases()); }

TEST_F(GLTest, ImageDxtLoadsAtItsOwnSizeAndDecodesColourBlocksByTheirFormatsRules) { expect_cases(dds_cases()); }

TEST_F(GLTest, ImageIndexedPsdShowsItsPalette) { expect_cases(psd_cases()); }

// ---------------------------------------------------------------- samples

namespace {

// A bitmap of a non-standard type, one row, from samples given as doubles.
template <typename T>
FIBITMAP *row_bitmap(FREE_IMAGE_TYPE type, int width, const std::vector<double> &samples) {
  FIBITMAP *dib = FreeImage_AllocateT(type, width, 1);
  T *line = reinterpret_cast<T *>(FreeImage_GetScanLine(dib, 0));
  for (size_t i = 0; i < samples.size(); ++i) line[i] = static_cast<T>(samples[i]);
  return dib;
}

struct SampleCase {
  const char *name;
  FIBITMAP *bitmap;
  std::vector<Rgb> pixels;  // left to right
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Every sample type FreeImage's decoders return, and the integer and double
// ones a host may hand over: a fixed rule a type (the top 8 bits of 16-bit
// samples; floats clamped to [0, 1], times 255, rounded halves up), never a
// stretch of the picture's own range.
TEST_F(GLTest, ImageNonStandardSamplesConvertByFixedRulesWhateverThePictureHolds) {
  const std::vector<SampleCase> cases = {
      {"uint16",
       row_bitmap<uint16_t>(FIT_UINT16, 4, {1000, 8300, 9000, 65535}),
       {{3, 3, 3}, {32, 32, 32}, {35, 35, 35}, {255, 255, 255}}},
      {"uint16 dark", row_bitmap<uint16_t>(FIT_UINT16, 2, {255, 256}), {{0, 0, 0}, {1, 1, 1}}},
      {"rgb16", row_bitmap<uint16_t>(FIT_RGB16, 2, {1000, 8300, 65535, 0, 255, 256}), {{3, 32, 255}, {0, 0, 1}}},
      {"rgba16",
       row_bitmap<uint16_t>(FIT_RGBA16, 3, {1000, 8300, 65535, 0, 0, 0, 0, 65535, 512, 2560, 25600, 65535}),
       {{3, 32, 255}, {0, 0, 0}, {2, 10, 100}}},
      {"float",
       row_bitmap<float>(FIT_FLOAT, 6, {-0.5, 0.5, 0.002, 1.0, 7.0, kNaN}),
       {{0, 0, 0}, {128, 128, 128}, {1, 1, 1}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}}},
      {"rgbf", row_bitmap<float>(FIT_RGBF, 2, {0.25, -1, 2, 0.1, 0.8, kNaN}), {{64, 0, 255}, {26, 204, 0}}},
      {"rgbaf",
       row_bitmap<float>(FIT_RGBAF, 3, {0.25, 0.5, 0.75, 0, 1, 1, 1, 1, 0.2, 0.4, 0.6, 1}),
       {{64, 128, 191}, {255, 255, 255}, {51, 102, 153}}},
      {"double", row_bitmap<double>(FIT_DOUBLE, 2, {0.5, 1.5}), {{128, 128, 128}, {255, 255, 255}}},
      {"int16", row_bitmap<int16_t>(FIT_INT16, 3, {-5, 128, 32767}), {{0, 0, 0}, {1, 1, 1}, {255, 255, 255}}},
      {"uint32", row_bitmap<uint32_t>(FIT_UINT32, 2, {16777216, 4294967295.0}), {{1, 1, 1}, {255, 255, 255}}},
      {"int32",
       row_bitmap<int32_t>(FIT_INT32, 4, {-1, 8388608, 1073741824, 2147483647}),
       {{0, 0, 0}, {1, 1, 1}, {128, 128, 128}, {255, 255, 255}}},
  };
  for (const SampleCase &c : cases) {
    const int width = int(c.pixels.size());
    const intptr_t buffer = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(c.bitmap), width, 1);
    FreeImage_Unload(c.bitmap);
    ASSERT_NE(buffer, 0) << c.name;
    const auto *got = reinterpret_cast<const uint8_t *>(buffer);
    EXPECT_EQ(texel_difference(got, Picture{width, 1, c.pixels}), "") << c.name;
    std::free(reinterpret_cast<void *>(buffer));
  }
}

// The same rules through files: 16-bit PNG, grey, colour and colour with
// alpha (written by FreeImage's encoder), and PFM floats, grey and colour.
TEST_F(GLTest, ImageSixteenBitAndFloatFilesLoadByTheSameRules) {
  fx::Texture_InitSystem();
  ImageDir dir;
  FIBITMAP *png = row_bitmap<uint16_t>(FIT_UINT16, 3, {1000, 8300, 9000});
  const std::string png_file = dir.save(png, FIF_PNG, "grey16.png");
  const std::string rgb16_file =
      dir.save(row_bitmap<uint16_t>(FIT_RGB16, 2, {1000, 8300, 65535, 0, 0, 256}), FIF_PNG, "rgb16.png");
  const std::string rgba16_file =
      dir.save(row_bitmap<uint16_t>(FIT_RGBA16, 2, {1000, 8300, 65535, 0, 0, 0, 0, 65535}), FIF_PNG, "rgba16.png");
  File pf = text("Pf\n3 1\n-1.0\n");
  for (float v : {0.5f, 2.0f, -1.0f}) put_f32le(pf, v);
  File rgbf = text("PF\n1 1\n-1.0\n");
  for (float v : {0.25f, 0.8f, 0.0f}) put_f32le(rgbf, v);
  write_file(dir.path("grey.pfm"), pf);
  write_file(dir.path("colour.pfm"), rgbf);
  const struct {
    std::string file;
    Picture picture;
  } cases[] = {
      {png_file, grey(3, 1, {3, 32, 35})},
      {rgb16_file, Picture{2, 1, {{3, 32, 255}, {0, 0, 1}}}},
      {rgba16_file, Picture{2, 1, {{3, 32, 255}, {0, 0, 0}}}},
      {dir.path("grey.pfm"), grey(3, 1, {128, 255, 0})},
      {dir.path("colour.pfm"), Picture{1, 1, {{64, 204, 0}}}},
  };
  for (const auto &c : cases) {
    const ofx_handle t = held(fx::Texture_Load(c.file.c_str()));
    ASSERT_NE(t, 0) << c.file;
    const Record &r = record(t);
    ASSERT_EQ(r.width, c.picture.width) << c.file;
    ASSERT_EQ(r.height, c.picture.height) << c.file;
    EXPECT_EQ(texel_difference(r.pixels, c.picture), "") << c.file;
  }
}
