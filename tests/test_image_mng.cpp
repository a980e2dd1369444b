// MNG: the signature 8a "MNG" 0d 0a 1a 0a, an MHDR chunk, then chunks up to
// MEND, PNG's chunk layout (length, type, data, CRC-32 of type and data).
// The decoder shows the first picture inside, IHDR to its IEND (or JHDR to
// IEND, a JNG picture): the reader hands that picture on alone, as the PNG
// (or JNG) file it is. MNGs and JNGs whose pictures are JPEG streams are
// tested with the JPEG fixtures in test_image_streams.cpp.
#include <gtest/gtest.h>
#include <zlib.h>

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
  EXPECT_EQ(plan.decode_as, FIF_PNG);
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
