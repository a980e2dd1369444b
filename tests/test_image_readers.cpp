// The format readers on bytes alone, with no GL context: which files they
// refuse, the size they declare, and what the canonical copy keeps. Each
// family's fixtures are built here byte by byte from the format's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image_bytes.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"

using namespace ofx::texture;
using fxtest::File;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;

namespace {

// A JPEG segment: marker, length, payload.
void segment(File &b, uint8_t marker, const File &payload) {
  b.push_back(0xff);
  b.push_back(marker);
  put_be16(b, static_cast<uint32_t>(payload.size() + 2));
  b.insert(b.end(), payload.begin(), payload.end());
}

// The skeleton of a baseline grey JPEG of `scans` scans whose entropy data
// is one byte each; enough for the reader, which does not decode.
File jpeg(uint32_t width, uint32_t height, int scans, bool with_exif) {
  File b = {0xff, 0xd8};
  File jfif;
  put(jfif, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  segment(b, 0xe0, jfif);
  if (with_exif) {
    File exif;
    put(exif, std::string("Exif\0\0MM\0\x2a\0\0\0\x08", 14));
    exif.resize(exif.size() + 40, 0xee);  // directories nobody should read
    segment(b, 0xe1, exif);
    segment(b, 0xfe, File{'h', 'i'});
  }
  File frame = {8};
  put_be16(frame, height);
  put_be16(frame, width);
  frame.insert(frame.end(), {1, 1, 0x11, 0});
  segment(b, 0xc0, frame);
  for (int s = 0; s < scans; ++s) {
    segment(b, 0xda, File{1, 1, 0, 0, 63, 0});
    b.push_back(0x12);
  }
  b.insert(b.end(), {0xff, 0xd9});
  return b;
}

struct Case {
  const char *name;
  ImageFormat format;
  File file;
  bool accepted;
  uint32_t width, height;
};

bool contains(const std::vector<uint8_t> &hay, const std::string &needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

}  // namespace

TEST(ImageReaders, VerdictsAndDeclaredSizes) {
  File truncated = jpeg(16, 8, 1, false);
  // erase, not a shrinking resize, which GCC 12 under the sanitizers misreads as an overflow
  truncated.erase(truncated.end() - 3, truncated.end());  // the end of the scan and EOI gone
  const std::vector<Case> cases = {
      {"baseline jpeg", ImageFormat::jpeg, jpeg(16, 8, 1, false), true, 16, 8},
      {"jpeg cut inside its scan", ImageFormat::jpeg, truncated, false, 0, 0},
      {"jpeg of as many scans as the budget takes", ImageFormat::jpeg, jpeg(16, 8, Budget::kPasses, false), true, 16,
       8},
      {"jpeg of one scan more", ImageFormat::jpeg, jpeg(16, 8, Budget::kPasses + 1, false), false, 0, 0},
      {"jpeg named as a png", ImageFormat::png, jpeg(16, 8, 1, false), false, 0, 0},
      {"jpeg of height 0 (left to a DNL marker)", ImageFormat::jpeg, jpeg(16, 0, 1, false), false, 0, 0},
  };
  for (const Case &c : cases) {
    Plan plan;
    EXPECT_EQ(plan_image(c.format, Bytes{c.file.data(), c.file.size()}, plan), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(plan.width, c.width) << c.name;
      EXPECT_EQ(plan.height, c.height) << c.name;
    }
  }
}

TEST(ImageReaders, CanonicalJpegKeepsOnlyWhatMakesPixels) {
  const File file = jpeg(16, 8, 2, true);
  Plan plan;
  ASSERT_TRUE(plan_image(ImageFormat::jpeg, Bytes{file.data(), file.size()}, plan));
  ASSERT_TRUE(plan.rewritten);
  EXPECT_TRUE(contains(plan.bytes, "JFIF"));
  EXPECT_FALSE(contains(plan.bytes, "Exif"));
  EXPECT_EQ(plan.bytes.size(), jpeg(16, 8, 2, false).size());
  EXPECT_EQ(plan.bytes, jpeg(16, 8, 2, false));
  EXPECT_EQ(plan.passes, 2u);
}

// The table's facts about the decoder are FreeImage's own: the name and
// extensions it gives each format, and whether this build of it decodes
// the format (what the docs and the conformance lane read from the table).
TEST(ImageReaders, TheTableSaysWhatThisFreeImageNamesAndDecodes) {
  const uint8_t here = sizeof(void *) == 4 ? kWindows : kLinux;
  for (const FormatRow &row : format_table()) {
    const FREE_IMAGE_FORMAT fif = freeimage_format(row.format);
    EXPECT_STREQ(row.name, FreeImage_GetFormatFromFIF(fif)) << row.family;
    EXPECT_STREQ(row.extensions, FreeImage_GetFIFExtensionList(fif)) << row.name;
    EXPECT_EQ((row.decodes_on & here) != 0, FreeImage_FIFSupportsReading(fif) != 0) << row.name;
    if (row.refused()) {
      EXPECT_GT(std::strlen(row.refusal), 0u) << row.name;
    }
  }
}

// KOALA has no signature (any 10001 bytes are a picture), so it must turn
// away a file that begins as another format's: the magics below are the
// other formats' own, from their descriptions.
TEST(ImageReaders, FormatsWithoutASignatureRefuseAnotherFormatsMagic) {
  using namespace std::string_literals;
  File koala(10001, 0x11);
  Plan plan;
  EXPECT_TRUE(plan_image(ImageFormat::koala, Bytes{koala.data(), koala.size()}, plan));
  const std::string magics[] = {"\x89PNG\r\n\x1a\n"s,
                                "\x8aMNG\r\n\x1a\n"s,
                                "\x8bJNG\r\n\x1a\n"s,
                                "\xff\xd8\xff\xe0"s,
                                "II*\0"s,
                                "MM\0*"s,
                                "II+\0"s,
                                "MM\0+"s,
                                "GIF87a"s,
                                "GIF89a"s,
                                "8BPS"s,
                                "DDS |\0\0\0"s,
                                "\x59\xa6\x6a\x95"s,
                                "FORM\0\0\0\4ILBM"s,
                                "\0\0\0\x0cjP  \r\n\x87\n"s,
                                "\x76\x2f\x31\x01"s,
                                "RIFF\0\0\0\0WEBP"s,
                                "\xff\x4f\xff\x51"s};
  for (const std::string &magic : magics) {
    File f = koala;
    std::copy(magic.begin(), magic.end(), f.begin());
    EXPECT_FALSE(plan_image(ImageFormat::koala, Bytes{f.data(), f.size()}, plan)) << magic;
  }
}

namespace {

File ras(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, const File &map, const File &data) {
  File b;
  for (uint32_t v : {0x59a66a95u, width, height, depth, static_cast<uint32_t>(data.size()), type, map.empty() ? 0u : 1u,
                     static_cast<uint32_t>(map.size())})
    put_be32(b, v);
  b.insert(b.end(), map.begin(), map.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

}  // namespace

// The decoder refuses full colour maps, keeps run-length state across files
// and has 1-bit polarity backwards: the copy it gets has none of that.
TEST(ImageReaders, SunRasterBecomesRawRowsItDecodesRight) {
  File map(3 * 256, 0);
  map[7] = 10, map[256 + 7] = 20, map[512 + 7] = 30;  // colour 7
  // 3 x 1, one run of three 7s and the row's padding byte.
  const File rle = ras(3, 1, 8, 2, map, {0x80, 2, 7, 0});
  Plan plan;
  ASSERT_TRUE(plan_image(ImageFormat::ras, Bytes{rle.data(), rle.size()}, plan));
  ASSERT_TRUE(plan.rewritten);
  EXPECT_EQ(plan.bytes.size(), 32u + 3 * 3 + 1);
  EXPECT_EQ(plan.bytes[15], 24);                                                          // depth
  EXPECT_EQ(plan.bytes[23], 1);                                                           // the standard type, raw
  EXPECT_EQ(File(plan.bytes.begin() + 32, plan.bytes.begin() + 35), (File{30, 20, 10}));  // BGR

  const File mono = ras(8, 1, 1, 1, {}, {0x0f, 0});
  ASSERT_TRUE(plan_image(ImageFormat::ras, Bytes{mono.data(), mono.size()}, plan));
  EXPECT_EQ(plan.bytes[32], 0xf0);

  const File cut = ras(3, 2, 8, 2, map, {0x80, 2, 7, 0});  // the second row missing
  EXPECT_FALSE(plan_image(ImageFormat::ras, Bytes{cut.data(), cut.size()}, plan));
}
