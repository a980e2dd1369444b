// MNG: the signature 8a "MNG" 0d 0a 1a 0a, an MHDR chunk, then chunks up to
// MEND, PNG's chunk layout (length, type, data, CRC-32 of type and data).
// The decoder shows the first picture inside, IHDR to its IEND (or JHDR to
// IEND, a JNG picture): the reader hands that picture on alone, as the PNG
// (or JNG) file it is. JNG: the signature 8b "JNG" 0d 0a 1a 0a, a JHDR
// (width, height, colour type, depths and methods), the JPEG stream in
// JDAT chunks, optionally alpha, IEND; chunks whose type begins in upper
// case are critical. (JPEG streams damaged or dressed in metadata, inside
// JNG and MNG files: test_image_streams.cpp.)
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::put;
using fxtest::put_be32;
using fxtest::Rgb;

namespace {

const File kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const File kMng = {0x8a, 'M', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void chunk(File &b, const char *type, const File &data) {
  put_be32(b, uint32_t(data.size()));
  const size_t start = b.size();
  put(b, std::string_view(type, 4));
  put(b, data);
  put_be32(b, uint32_t(crc32(0, b.data() + start, uInt(data.size() + 4))));
}

// IHDR to IEND of an 8-bit RGB picture, rows unfiltered.
File png_chunks(const Picture &p) {
  File ihdr;
  put_be32(ihdr, p.width);
  put_be32(ihdr, p.height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  File rows;
  for (int y = 0; y < p.height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < p.width; ++x) rows.insert(rows.end(), {p.at(x, y).r, p.at(x, y).g, p.at(x, y).b});
  }
  File packed(compressBound(uLong(rows.size())));
  uLongf n = uLongf(packed.size());
  compress(packed.data(), &n, rows.data(), uLong(rows.size()));
  packed.resize(n);
  File b;
  chunk(b, "IHDR", ihdr);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

File mhdr(uint32_t width, uint32_t height) {
  File b;
  for (uint32_t v : {width, height, 1u, 0u, 0u, 0u, 1u}) put_be32(b, v);
  return b;
}

// An MNG of the chunk streams given, between MHDR and MEND.
File mng(uint32_t width, uint32_t height, const std::vector<File> &inside, bool end = true) {
  File b = kMng;
  chunk(b, "MHDR", mhdr(width, height));
  for (const File &p : inside) put(b, p);
  if (end) chunk(b, "MEND", {});
  return b;
}

const Picture kFirst = fxtest::picture(5, 3, [](int x, int y) {
  return x == 1 && y == 0 ? Rgb{0, 0, 0} : Rgb{uint8_t(40 * x + 3), uint8_t(70 * y + 5), uint8_t(200 - 30 * x)};
});
const Picture kSecond = fxtest::picture(4, 4, [](int, int) { return Rgb{1, 2, 3}; });

File chunk_of(const char *type, const File &data) {
  File b;
  chunk(b, type, data);
  return b;
}

std::vector<Case> cases() {
  File bad_crc = mng(5, 3, {png_chunks(kFirst)});
  bad_crc[8 + 8 + 28 + 3] ^= 1;  // MHDR's CRC
  return {
      {"first_of_two.mng", mng(5, 3, {png_chunks(kFirst), png_chunks(kSecond)}), kFirst},
      // Chunks that make no picture before it: a frame definition, a
      // background, text.
      {"after_other_chunks.mng",
       mng(5, 3,
           {chunk_of("FRAM", {1}), chunk_of("BACK", {0, 0, 0, 0, 0, 0}), chunk_of("tEXt", {'a', 0, 'b'}),
            png_chunks(kFirst)}),
       kFirst},
      {"no_picture.mng", mng(5, 3, {chunk_of("FRAM", {1})}), kRefused},
      {"no_mend.mng", mng(5, 3, {png_chunks(kFirst)}, false), kRefused},
      {"mhdr_crc_wrong.mng", bad_crc, kRefused},
      {"picture_without_iend.mng",
       [] {
         File inside = png_chunks(kFirst);
         inside.resize(inside.size() - 12);
         return mng(5, 3, {inside});
       }(),
       kRefused},
      // The MHDR must come first.
      {"mhdr_second.mng",
       [] {
         File b = kMng;
         chunk(b, "FRAM", {1});
         chunk(b, "MHDR", mhdr(5, 3));
         put(b, png_chunks(kFirst));
         chunk(b, "MEND", {});
         return b;
       }(),
       kRefused},
  };
}

}  // namespace

TEST(ImageMngReader, VerdictsAndSizes) { expect_verdicts(cases()); }

// What the decoder gets is the first picture as a PNG file, nothing of the
// MNG around it: what the PNG file of that picture's chunks gives.
TEST(ImageMngReader, TheFirstPictureIsHandedOnAsAPngFile) {
  const File file = mng(5, 3, {chunk_of("FRAM", {1}), png_chunks(kFirst), png_chunks(kSecond)});
  ofx::texture::Plan plan, alone;
  ASSERT_TRUE(plans("first.mng", file, plan));
  EXPECT_TRUE(plan.rewritten);
  EXPECT_EQ(plan.decode_as, ofx::texture::ImageFormat::png);
  File png = kPng;
  put(png, png_chunks(kFirst));
  ASSERT_TRUE(plans("first.png", png, alone));
  EXPECT_EQ(plan.bytes, alone.rewritten ? alone.bytes : png);
  EXPECT_EQ(plan.width, 5u);
  EXPECT_EQ(plan.height, 3u);
}

class ImageMng : public fxtest::GLTest {};

TEST_F(ImageMng, FirstPictureLoads) { expect_loads(cases()); }

// A prefix lacks the MEND or more.
TEST_F(ImageMng, EveryCutIsRefused) {
  for (const Case &c : cases()) {
    if (c.picture.width == 0) continue;
    EXPECT_EQ(expect_every_cut_refused_or_whole(c.name, c.bytes), 0) << c.name;
  }
}

namespace {

const File kJng = {0x8b, 'J', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Two flat 8 x 8 blocks, which a JPEG of the best quality without chroma
// subsampling keeps within a level or two.
const Picture kBlocks = fxtest::picture(16, 8, [](int x, int) { return x < 8 ? Rgb{200, 40, 40} : Rgb{30, 90, 220}; });

File jpeg_of(const Picture &p) {
  FIBITMAP *dib = FreeImage_Allocate(p.width, p.height, 24);
  for (int y = 0; y < p.height; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, p.height - 1 - y);
    for (int x = 0; x < p.width; ++x) {
      line[3 * x + FI_RGBA_RED] = p.at(x, y).r;
      line[3 * x + FI_RGBA_GREEN] = p.at(x, y).g;
      line[3 * x + FI_RGBA_BLUE] = p.at(x, y).b;
    }
  }
  FIMEMORY *memory = FreeImage_OpenMemory();
  const bool saved = FreeImage_SaveToMemory(FIF_JPEG, dib, memory, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444);
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  File jpeg = saved ? File(data, data + size) : File{};
  FreeImage_CloseMemory(memory);
  return jpeg;
}

// A grey JPEG of one level, as JNG's JPEG alpha channel (JDAA) holds.
File grey_jpeg_of(int width, int height, uint8_t level) {
  FIBITMAP *dib = FreeImage_Allocate(width, height, 8);
  RGBQUAD *palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  for (int y = 0; y < height; ++y) std::fill_n(FreeImage_GetScanLine(dib, y), width, level);
  FIMEMORY *memory = FreeImage_OpenMemory();
  const bool saved = FreeImage_SaveToMemory(FIF_JPEG, dib, memory, JPEG_QUALITYSUPERB);
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  File jpeg = saved ? File(data, data + size) : File{};
  FreeImage_CloseMemory(memory);
  return jpeg;
}

// JHDR's alpha: none, PNG rows of `depth` bits in IDAT (compression 0) or a
// JPEG in JDAA (compression 8, depth 8).
enum class Alpha { none, png, jpeg };

File jhdr(uint32_t width, uint32_t height, Alpha alpha = Alpha::none, uint8_t depth = 8) {
  File b;
  put_be32(b, width);
  put_be32(b, height);
  if (alpha == Alpha::none) b.insert(b.end(), {10, 8, 8, 0, 0, 0, 0, 0});  // colour, 8-bit JPEG, no alpha
  if (alpha == Alpha::png) b.insert(b.end(), {14, 8, 8, 0, depth, 0, 0, 0});
  if (alpha == Alpha::jpeg) b.insert(b.end(), {14, 8, 8, 0, 8, 8, 0, 0});
  return b;
}

// The zlib stream of `rows` alpha rows of `width` samples at `depth` bits,
// each led by filter `filter`, every sample all ones.
File alpha_rows(int width, int rows, int depth, uint8_t filter = 0) {
  File raw;
  for (int y = 0; y < rows; ++y) {
    raw.push_back(filter);
    raw.insert(raw.end(), (size_t(width) * depth + 7) / 8, 0xff);
  }
  File packed(compressBound(uLong(raw.size())));
  uLongf n = uLongf(packed.size());
  compress(packed.data(), &n, raw.data(), uLong(raw.size()));
  packed.resize(n);
  return packed;
}

// A JNG of `jpeg` (16 x 8 unless told) with an alpha channel: `alpha_chunk`
// (IDAT or JDAA) holding `data`, after JDAT.
File jng_with_alpha(const File &jpeg, Alpha alpha, uint8_t depth, const char *alpha_chunk, const File &data,
                    uint32_t width = 16, uint32_t height = 8) {
  File b;
  chunk(b, "JHDR", jhdr(width, height, alpha, depth));
  chunk(b, "JDAT", jpeg);
  chunk(b, alpha_chunk, data);
  chunk(b, "IEND", {});
  return b;
}

// JHDR to IEND, with `before` chunks ahead of the JPEG stream, which is
// split into `parts` JDAT chunks.
File jng_chunks(uint32_t width, uint32_t height, const File &jpeg, const File &before = {}, int parts = 1,
                bool end = true) {
  File b;
  chunk(b, "JHDR", jhdr(width, height));
  put(b, before);
  const size_t step = (jpeg.size() + parts - 1) / size_t(parts);
  for (size_t at = 0; at < jpeg.size(); at += step)
    chunk(b, "JDAT", File(jpeg.begin() + ptrdiff_t(at), jpeg.begin() + ptrdiff_t(std::min(jpeg.size(), at + step))));
  if (end) chunk(b, "IEND", {});
  return b;
}

File jng(const File &chunks) {
  File b = kJng;
  put(b, chunks);
  return b;
}

struct JngCase {
  const char *name;
  File bytes;
  bool accepted;
};

std::vector<JngCase> jng_cases() {
  const File jpeg = jpeg_of(kBlocks);
  return {
      {"plain.jng", jng(jng_chunks(16, 8, jpeg)), true},
      {"split.jng", jng(jng_chunks(16, 8, jpeg, {}, 3)), true},
      {"with_text.jng", jng(jng_chunks(16, 8, jpeg, chunk_of("tEXt", {'a', 0, 'b'}))), true},
      {"inside.mng", mng(16, 8, {chunk_of("FRAM", {1}), jng_chunks(16, 8, jpeg), png_chunks(kSecond)}), true},
      {"size_not_the_jpegs.jng", jng(jng_chunks(17, 8, jpeg)), false},
      {"no_jdat.jng", jng(jng_chunks(16, 8, {})), false},
      {"unknown_critical_chunk.jng", jng(jng_chunks(16, 8, jpeg, chunk_of("ZZZZ", {1}))), false},
      {"no_iend.jng", jng(jng_chunks(16, 8, jpeg, {}, 1, false)), false},
      {"jpeg_cut.jng", jng(jng_chunks(16, 8, File(jpeg.begin(), jpeg.end() - 40))), false},
      // Alpha: a grey JPEG of the picture's size, or PNG rows of JHDR's
      // alpha depth that fill the picture exactly, each with a filter type
      // PNG defines (0 to 4).
      {"jpeg_alpha.jng", jng(jng_with_alpha(jpeg, Alpha::jpeg, 8, "JDAA", grey_jpeg_of(16, 8, 255))), true},
      {"jpeg_alpha_half_height.jng", jng(jng_with_alpha(jpeg, Alpha::jpeg, 8, "JDAA", grey_jpeg_of(16, 4, 255))),
       false},
      {"jpeg_alpha_narrow.jng", jng(jng_with_alpha(jpeg, Alpha::jpeg, 8, "JDAA", grey_jpeg_of(15, 8, 255))), false},
      {"png_alpha_8.jng", jng(jng_with_alpha(jpeg, Alpha::png, 8, "IDAT", alpha_rows(16, 8, 8))), true},
      {"png_alpha_1.jng", jng(jng_with_alpha(jpeg, Alpha::png, 1, "IDAT", alpha_rows(16, 8, 1, 4))), true},
      {"png_alpha_row_short.jng", jng(jng_with_alpha(jpeg, Alpha::png, 8, "IDAT", alpha_rows(16, 7, 8))), false},
      {"png_alpha_row_over.jng", jng(jng_with_alpha(jpeg, Alpha::png, 8, "IDAT", alpha_rows(16, 9, 8))), false},
      {"png_alpha_filter_5.jng", jng(jng_with_alpha(jpeg, Alpha::png, 8, "IDAT", alpha_rows(16, 8, 8, 5))), false},
      {"png_alpha_depth_3.jng", jng(jng_with_alpha(jpeg, Alpha::png, 3, "IDAT", alpha_rows(16, 8, 3))), false},
  };
}

// Every channel within `tolerance` of the picture's, alpha 255 (no black).
std::string near(const uint8_t *got, const Picture &p, int tolerance) {
  const File want = fxtest::texels(p);
  for (size_t i = 0; i < want.size(); ++i)
    if (std::abs(int(got[i]) - int(want[i])) > tolerance)
      return "texel " + std::to_string(i / 4) + " channel " + std::to_string(i % 4) + " is " + std::to_string(got[i]) +
             ", not " + std::to_string(want[i]);
  return "";
}

}  // namespace

TEST(ImageJngReader, VerdictsSizesAndWhatTheDecoderGets) {
  for (const JngCase &c : jng_cases()) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    ofx::texture::Plan plan;
    EXPECT_EQ(plans(c.name, c.bytes, plan), c.accepted) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(plan.width, 16u) << c.name;
    EXPECT_EQ(plan.height, 8u) << c.name;
    EXPECT_EQ(plan.decode_as, ofx::texture::ImageFormat::jng) << c.name;
    EXPECT_TRUE(std::equal(kJng.begin(), kJng.end(), plan.bytes.begin())) << c.name << ": not a JNG file";
  }
  // The decoder gets one JNG whatever the container: the same bytes from a
  // split stream, from text around it and from inside an MNG.
  const std::vector<JngCase> cases = jng_cases();
  ofx::texture::Plan first, other;
  ASSERT_TRUE(plans(cases[0].name, cases[0].bytes, first));
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_TRUE(plans(cases[i].name, cases[i].bytes, other));
    EXPECT_EQ(other.bytes, first.bytes) << cases[i].name;
  }
  expect_every_cut_refused("plain.jng", cases[0].bytes);
}

// Alpha rows of pictures one pixel wide or high count as rows like any.
TEST(ImageJngReader, AlphaRowsOfOneColumnOrOneRow) {
  for (const auto &size : {std::pair{1, 8}, std::pair{8, 1}}) {
    const auto [w, h] = size;
    const File jpeg = jpeg_of(fxtest::picture(w, h, [](int, int) { return Rgb{90, 120, 200}; }));
    for (const int depth : {1, 8}) {
      const std::string name = std::to_string(w) + "x" + std::to_string(h) + "_d" + std::to_string(depth) + ".jng";
      EXPECT_TRUE(plans(name, jng(jng_with_alpha(jpeg, Alpha::png, uint8_t(depth), "IDAT", alpha_rows(w, h, depth),
                                                 uint32_t(w), uint32_t(h)))))
          << name;
      EXPECT_FALSE(plans(name, jng(jng_with_alpha(jpeg, Alpha::png, uint8_t(depth), "IDAT", alpha_rows(w, h + 1, depth),
                                                  uint32_t(w), uint32_t(h)))))
          << name << " with a row more";
    }
  }
}

TEST_F(ImageMng, JngPicturesLoadWithTheirPixels) {
  start_textures();
  texture_test::ImageDir dir;
  for (const JngCase &c : jng_cases()) {
    const std::string file = dir.path(c.name);
    fxtest::write_file(file, c.bytes);
    if (!c.accepted) {
      EXPECT_TRUE(refusal_test::refused(file, c.bytes)) << c.name;
      continue;
    }
    if (!FreeImage_FIFSupportsReading(format_of(c.name))) {  // a FreeImage built without the codec
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << c.name;
      continue;
    }
    const ofx_handle t = fxtest::held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << c.name;
    ASSERT_EQ(fx::Texture_Width(t), 16) << c.name;
    ASSERT_EQ(fx::Texture_Height(t), 8) << c.name;
    EXPECT_EQ(near(texture_test::record(t).pixels, kBlocks, 3), "") << c.name;
  }
}
