// BMP files as other tools write them: tests/data/images/bmp holds files from
// ImageMagick (its default 124-byte header, BMP3, OS/2, RLE8, 565 and 555)
// and files laid out by make_bmp.py there (v2 to v5 and OS/2 2.x headers,
// top-down rows, RLE4 and RLE8 with literal runs, deltas and an early end,
// bitfield layouts FreeImage does not show itself), each NAME.bmp beside
// NAME.ppm, its picture as ImageMagick was given it or as laid out, read back
// by Pillow or ImageMagick. bad_*.bmp are damaged on purpose.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "image_bytes.h"
#include "texture/formats/table.h"
#include "texture_images.h"
#include "texture_support.h"
#include "refusal.h"

using namespace texture_test;

using fxtest::File;
using fxtest::Picture;
using fxtest::read_file;
using fxtest::read_ppm;

namespace {

const std::string kDir = std::string(FX_TEST_DATA_DIR) + "/images/bmp/";

// The names (without ".bmp") of the good fixtures or of the damaged ones; a
// folder without them fails the test.
std::vector<std::string> fixtures(bool good) {
  std::vector<std::string> out;
  for (const auto &entry : std::filesystem::directory_iterator(kDir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".bmp") continue;
    const bool bad = name.rfind("bad_", 0) == 0;
    if (good != bad) out.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(out.begin(), out.end());
  EXPECT_FALSE(out.empty()) << kDir;
  return out;
}

bool plan_bmp(const File &file, ofx::texture::Plan &plan) {
  return ofx::texture::plan_image(ofx::texture::ImageFormat::bmp, ofx::texture::Bytes{file.data(), file.size()}, plan);
}

uint32_t le32(const File &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint32_t le16(const File &b, size_t at) { return b[at] | b[at + 1] << 8; }

}  // namespace

// What the decoder gets is a BMP with the 40-byte header it reads, its masks
// after it for 565, its palette, the pixels where the header says: the file
// itself when it is one already, else a copy, which read again is decoded as
// it is.
TEST(ImageBmpReader, EveryGoodFileIsDecodedWithAFortyByteHeader) {
  int copies = 0;
  for (const std::string &name : fixtures(true)) {
    const File file = read_file(kDir + name + ".bmp");
    const Picture picture = read_ppm(kDir + name + ".ppm");
    ASSERT_GT(picture.width, 0) << name;
    ofx::texture::Plan plan;
    ASSERT_TRUE(plan_bmp(file, plan)) << name;
    EXPECT_EQ(plan.width, uint32_t(picture.width)) << name;
    EXPECT_EQ(plan.height, uint32_t(picture.height)) << name;
    const File &decoded = plan.rewritten ? plan.bytes : file;
    ASSERT_GE(decoded.size(), 54u) << name;
    EXPECT_EQ(le32(decoded, 14), 40u) << name;
    EXPECT_EQ(le32(decoded, 18), uint32_t(picture.width)) << name;
    const uint32_t bits = le16(decoded, 28), compression = le32(decoded, 30);
    EXPECT_TRUE(compression == 0 || (compression == 3 && bits >= 16)) << name;
    if (!plan.rewritten) continue;
    ++copies;
    EXPECT_EQ(le32(decoded, 2), decoded.size()) << name;
    EXPECT_EQ(le32(decoded, 22), uint32_t(picture.height)) << name;  // bottom up
    const uint32_t masks = compression == 3 ? 12 : 0, palette = bits <= 8 ? 4u << bits : 0;
    EXPECT_EQ(le32(decoded, 10), 54 + masks + palette) << name;
    const uint32_t row = (uint32_t(picture.width) * bits + 31) / 32 * 4;
    EXPECT_EQ(decoded.size(), 54 + masks + palette + row * uint32_t(picture.height)) << name;
    ofx::texture::Plan again;
    ASSERT_TRUE(plan_bmp(decoded, again)) << name;
    EXPECT_FALSE(again.rewritten) << name;
  }
  EXPECT_GT(copies, 0);
}

// The form each layout takes for the decoder: 565 and 555 stay 16-bit, bytes
// blue green red alpha stay 32-bit, run-length becomes raw rows of its depth,
// layouts FreeImage would show wrong become 24-bit rows, and only raw rows
// under a 40-byte header in a layout it shows right are decoded as they are.
TEST(ImageBmpReader, LayoutsTheDecoderShowsWrongBecomeTwentyFourBitRows) {
  struct Case {
    const char *name;
    uint32_t bits, compression;
    bool copy;
  };
  const Case cases[] = {
      {"magick_v3_rgb24", 24, 0, false},
      {"v3_rgb24_top_down", 24, 0, false},
      {"v3_bitfields_565", 16, 3, false},
      {"magick_v3_pal8", 8, 0, false},
      {"magick_v5_rgb24", 24, 0, true},
      {"magick_v5_rgb565", 16, 3, true},
      {"v2_bitfields_565", 16, 3, true},
      {"magick_v5_rgb555", 16, 0, true},
      {"v5_bitfields_1555", 16, 0, true},
      {"v5_rgb16_masks_ignored", 16, 0, true},
      {"magick_v5_rgb32", 32, 0, true},
      {"v4_bitfields_bgra", 32, 0, true},
      {"v5_bitfields_4444", 24, 0, true},
      {"v5_bitfields_332", 24, 0, true},
      {"v4_bitfields_xbgr", 24, 0, true},
      {"v5_bitfields_rgba", 24, 0, true},
      {"v3_alphabitfields_abgr", 24, 0, true},
      {"magick_v3_rle8", 8, 0, true},
      {"v3_rle8_delta", 8, 0, true},
      {"v3_rle4", 4, 0, true},
      {"magick_os2_rgb24", 24, 0, true},
      {"magick_os2_pal8", 8, 0, true},
      {"os2v2_pal4", 4, 0, true},
  };
  for (const Case &c : cases) {
    const File file = read_file(kDir + c.name + ".bmp");
    ofx::texture::Plan plan;
    ASSERT_TRUE(plan_bmp(file, plan)) << c.name;
    EXPECT_EQ(plan.rewritten, c.copy) << c.name;
    const File &decoded = plan.rewritten ? plan.bytes : file;
    EXPECT_EQ(le16(decoded, 28), c.bits) << c.name;
    EXPECT_EQ(le32(decoded, 30), c.compression) << c.name;
    EXPECT_EQ(plan.decoded_bits, c.bits) << c.name;
  }
}

TEST(ImageBmpReader, DamagedFilesAreRefused) {
  for (const std::string &name : fixtures(false)) {
    ofx::texture::Plan plan;
    EXPECT_FALSE(plan_bmp(read_file(kDir + name + ".bmp"), plan)) << name;
  }
}

// Every fixture ends where its pixels (or its end-of-bitmap) end, so every
// shorter file has lost something the picture needs: header, masks,
// palette, a row, or the rest of a run-length stream.
TEST(ImageBmpReader, EveryCutOfAGoodFileIsRefused) {
  for (const std::string &name : fixtures(true)) {
    const File file = read_file(kDir + name + ".bmp");
    for (size_t n = 1; n < file.size(); ++n) {
      const File cut(file.begin(), file.begin() + n);
      ofx::texture::Plan plan;
      EXPECT_FALSE(plan_bmp(cut, plan)) << name << " cut to " << n << " of " << file.size();
    }
  }
}

// Bytes after the end-of-bitmap are not the picture's.
TEST(ImageBmpReader, BytesAfterTheEndOfARunLengthStreamAreIgnored) {
  for (const char *name : {"magick_v3_rle8", "v3_rle4", "v3_rle8_delta"}) {
    File file = read_file(kDir + name + ".bmp");
    ofx::texture::Plan whole, longer;
    ASSERT_TRUE(plan_bmp(file, whole)) << name;
    file.insert(file.end(), {0x05, 0x07, 0x00, 0x00, 0xff});
    ASSERT_TRUE(plan_bmp(file, longer)) << name;
    EXPECT_EQ(longer.bytes, whole.bytes) << name;
  }
}

class ImageBmp : public fxtest::GLTest {};

// Each good file loads as its picture: turned by 180 degrees, alpha 0 only
// where the colour is pure black.
TEST_F(ImageBmp, EveryGoodFileLoadsAsItsPicture) {
  fx::Texture_InitSystem();
  for (const std::string &name : fixtures(true)) {
    const Picture picture = read_ppm(kDir + name + ".ppm");
    ASSERT_GT(picture.width, 0) << name;
    const ofx_handle t = held(fx::Texture_Load((kDir + name + ".bmp").c_str()));
    ASSERT_NE(t, 0) << name;
    const Record &r = record(t);
    ASSERT_EQ(r.width, picture.width) << name;
    ASSERT_EQ(r.height, picture.height) << name;
    EXPECT_EQ(fxtest::texel_difference(r.pixels, picture), "") << name;
  }
}

TEST_F(ImageBmp, DamagedFilesDoNotLoad) {
  fx::Texture_InitSystem();
  for (const std::string &name : fixtures(false)) EXPECT_TRUE(refusal_test::refused(kDir + name + ".bmp"));
}
