// The format table (effects/texture/formats/table.cpp): one row per format,
// the signature that gates each reader, the fallback of the formats without
// one, and the budget. Signatures are checked byte by byte against each
// format's own description: every byte they name must matter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl_context.h"
#include "held.h"
#include "image_bytes.h"
#include "refusal.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture_images.h"

using namespace ofx::texture;
using fxtest::File;

namespace {

// The table by FreeImage's numbers, as the tests name formats.
const FormatRow *format_row(FREE_IMAGE_FORMAT format) { return ofx::texture::format_row(image_format(format)); }
bool plan_image(FREE_IMAGE_FORMAT format, const Bytes &file, Plan &plan) {
  return ofx::texture::plan_image(image_format(format), file, plan);
}

bool signature(FREE_IMAGE_FORMAT format, const File &b) {
  const FormatRow *row = format_row(format);
  return row != nullptr && begins_as(*row, Bytes{b.data(), b.size()});
}

// Magic bytes at an offset of a file that is otherwise zeros.
struct Magic {
  size_t at;
  std::string bytes;
};
File with(const std::vector<Magic> &magics, size_t size = 128) {
  File b(size, 0);
  for (const Magic &m : magics)
    for (size_t i = 0; i < m.bytes.size(); ++i) b[m.at + i] = uint8_t(m.bytes[i]);
  return b;
}

struct SignatureCase {
  const char *name;
  FREE_IMAGE_FORMAT format;
  std::vector<Magic> magic;      // every byte of it is the signature's
  std::vector<Magic> rest = {};  // bytes the file needs besides (a count)
};

const std::vector<SignatureCase> &signature_cases() {
  static const std::vector<SignatureCase> cases = {
      {"png", FIF_PNG, {{0, "\x89PNG\r\n\x1a\n"}}},
      {"mng", FIF_MNG, {{0, "\x8aMNG\r\n\x1a\n"}}},
      {"jng", FIF_JNG, {{0, "\x8bJNG\r\n\x1a\n"}}},
      {"jpeg", FIF_JPEG, {{0, "\xff\xd8"}}},
      {"bmp", FIF_BMP, {{0, "BM"}}},
      {"bmp of an OS/2 array", FIF_BMP, {{0, "BA"}}},
      {"ico", FIF_ICO, {{0, std::string("\0\0\1\0", 4)}}, {{4, "\1"}}},
      {"ilbm", FIF_LBM, {{0, "FORM"}, {8, "ILBM"}}},
      {"pbm in an iff", FIF_LBM, {{0, "FORM"}, {8, "PBM "}}},
      {"pcx", FIF_PCX, {{0, "\x0a\x05\x01"}}},
      {"sun raster", FIF_RAS, {{0, "\x59\xa6\x6a\x95"}}},
      {"psd", FIF_PSD, {{0, "8BPS"}}},
      {"dds", FIF_DDS, {{0, "DDS \x7c"}, {76, "\x20"}}},
      {"gif87a", FIF_GIF, {{0, "GIF87a"}}},
      {"gif89a", FIF_GIF, {{0, "GIF89a"}}},
      {"hdr", FIF_HDR, {{0, "#?"}}},
      {"sgi", FIF_SGI, {{0, "\x01\xda"}}},
      {"pfm colour", FIF_PFM, {{0, "PF"}}},
      {"pfm grey", FIF_PFM, {{0, "Pf"}}},
      {"webp", FIF_WEBP, {{0, "RIFF"}, {8, "WEBP"}}},
      {"pbm", FIF_PBM, {{0, "P1"}}},
      {"raw pbm", FIF_PBMRAW, {{0, "P4"}}},
      {"pgm", FIF_PGM, {{0, "P2"}}},
      {"raw pgm", FIF_PGMRAW, {{0, "P5"}}},
      {"ppm", FIF_PPM, {{0, "P3"}}},
      {"raw ppm", FIF_PPMRAW, {{0, "P6"}}},
      {"xbm", FIF_XBM, {{0, "#define"}}},
      {"xpm", FIF_XPM, {{0, "/* XPM */"}}},
  };
  return cases;
}

// Bytes other formats begin with, which the formats without a signature
// (TARGA, CUT, Koala, PhotoCD, WBMP) must not take for theirs.
const std::vector<std::pair<const char *, std::string>> &other_signatures() {
  static const std::vector<std::pair<const char *, std::string>> list = {
      {"png", "\x89PNG\r\n\x1a\n"},
      {"mng", "\x8aMNG\r\n\x1a\n"},
      {"jng", "\x8bJNG\r\n\x1a\n"},
      {"tiff, little-endian", std::string("II*\0", 4)},
      {"tiff, big-endian", std::string("MM\0*", 4)},
      {"bigtiff, little-endian", std::string("II+\0", 4)},
      {"bigtiff, big-endian", std::string("MM\0+", 4)},
      {"gif", "GIF8"},
      {"psd", "8BPS"},
      {"dds", "DDS "},
      {"sun raster", "\x59\xa6\x6a\x95"},
      {"iff", "FORM"},
      {"jpeg 2000 file", std::string("\0\0\0\x0cjP  ", 8)},
      {"jpeg 2000 codestream", "\xff\x4f\xff\x51"},
      {"openexr", "\x76\x2f\x31\x01"},
      {"riff", "RIFF"},
      {"jpeg", "\xff\xd8\xff"},
  };
  return list;
}

constexpr FREE_IMAGE_FORMAT kWithoutSignature[] = {FIF_TARGA, FIF_CUT, FIF_KOALA, FIF_PCD, FIF_WBMP};

}  // namespace

// Each signature takes the bytes its format's description gives, and no
// longer takes them when any one of its bytes changes (its top bit flipped,
// which no alternative of any signature differs by) or, for a file too
// short to hold it, when it is cut off.
TEST(ImageTable, EverySignatureByteMatters) {
  auto file = [](const SignatureCase &c, const std::vector<Magic> &magic) {
    std::vector<Magic> all = magic;
    all.insert(all.end(), c.rest.begin(), c.rest.end());
    return with(all);
  };
  for (const SignatureCase &c : signature_cases()) {
    EXPECT_TRUE(signature(c.format, file(c, c.magic))) << c.name;
    for (size_t m = 0; m < c.magic.size(); ++m)
      for (size_t i = 0; i < c.magic[m].bytes.size(); ++i) {
        std::vector<Magic> changed = c.magic;
        changed[m].bytes[i] = char(changed[m].bytes[i] ^ 0x80);
        EXPECT_FALSE(signature(c.format, file(c, changed))) << c.name << ": byte " << c.magic[m].at + i << " changed";
      }
    const Magic &last = c.magic.back();
    const File whole = file(c, c.magic);
    EXPECT_FALSE(signature(c.format, File(whole.begin(), whole.begin() + ptrdiff_t(last.at + last.bytes.size() - 1))))
        << c.name << ": cut inside its signature";
  }
}

TEST(ImageTable, SignaturesWithRangesAndWindows) {
  struct Case {
    const char *name;
    FREE_IMAGE_FORMAT format;
    File file;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"icon of no images", FIF_ICO, with({{0, std::string("\0\0\1\0", 4)}}), false},
      {"icon of 256 images", FIF_ICO, with({{0, std::string("\0\0\1\0\0\1", 6)}}), true},
      {"cursor", FIF_ICO, with({{0, std::string("\0\0\2\0\1", 5)}}), false},
      {"pcx version 0, raw", FIF_PCX, with({{0, std::string("\x0a\0\0", 3)}}), true},
      {"pcx version 6", FIF_PCX, with({{0, "\x0a\x06\x01"}}), false},
      {"pcx encoding 2", FIF_PCX, with({{0, "\x0a\x05\x02"}}), false},
      {"pcx of three bytes", FIF_PCX, File{0x0a, 5, 1}, false},
      {"netpbm P0", FIF_PBM, with({{0, "P0"}}), false},
      {"netpbm P7 (pam)", FIF_PPM, with({{0, "P7"}}), false},
      {"dds without its pixel format's size", FIF_DDS, with({{0, "DDS \x7c"}}), false},
      {"xbm define at byte 249", FIF_XBM, with({{249, "#define"}}, 300), true},
      {"xbm define at byte 250", FIF_XBM, with({{250, "#define"}}, 300), false},
      {"xpm comment at byte 247", FIF_XPM, with({{247, "/* XPM */"}}, 300), true},
      {"xpm comment at byte 248", FIF_XPM, with({{248, "/* XPM */"}}, 300), false},
      {"gif8 of another version", FIF_GIF, with({{0, "GIF88a"}}), false},
  };
  for (const Case &c : cases) EXPECT_EQ(signature(c.format, c.file), c.accepted) << c.name;
}

// The formats without a signature take any bytes that do not begin as
// another format's file does: a file of zeros, or of the other formats'
// bytes moved one byte on.
TEST(ImageTable, FormatsWithoutSignatureTakeWhatCarriesNoOtherSignature) {
  for (const FREE_IMAGE_FORMAT format : kWithoutSignature) {
    const char *name = FreeImage_GetFormatFromFIF(format);
    EXPECT_TRUE(signature(format, File(64, 0))) << name;
    EXPECT_TRUE(signature(format, File{0x0a, 0x05, 0x01, 0x08})) << name << ": a pcx header is no signature for it";
    for (const auto &[other, magic] : other_signatures()) {
      File b(64, 0);
      std::copy(magic.begin(), magic.end(), b.begin());
      EXPECT_FALSE(signature(format, b)) << name << " takes a file beginning as a " << other;
      File moved(64, 0);
      std::copy(magic.begin(), magic.end(), moved.begin() + 1);
      EXPECT_TRUE(signature(format, moved)) << name << " refuses a " << other << " signature at byte 1";
    }
  }
}

// Each format has one row; refused formats have no reader, and every format
// FreeImage knows has a row.
TEST(ImageTable, EveryFormatHasOneRowAndRefusedOnesNoReader) {
  for (const FormatRow &row : format_table()) {
    EXPECT_EQ(ofx::texture::format_row(row.format), &row) << row.family;
    EXPECT_EQ(row.refused(), row.read == nullptr) << row.family;
  }
  for (int f = 0; f < FreeImage_GetFIFCount(); ++f)
    EXPECT_NE(format_row(static_cast<FREE_IMAGE_FORMAT>(f)), nullptr)
        << FreeImage_GetFormatFromFIF(static_cast<FREE_IMAGE_FORMAT>(f));
}

// A refused format is refused whatever its bytes; a format is read only
// under its own name.
TEST(ImageTable, RefusedFormatsAndNamesThatDoNotFit) {
  const File exr = with({{0, std::string("\x76\x2f\x31\x01", 4)}});
  Plan plan;
  EXPECT_FALSE(plan_image(FIF_EXR, Bytes{exr.data(), exr.size()}, plan));
  EXPECT_FALSE(plan_image(FIF_UNKNOWN, Bytes{exr.data(), exr.size()}, plan));
  EXPECT_FALSE(plan_image(FIF_PNG, Bytes{nullptr, 0}, plan));
  // A valid 1 x 1 grey PGM, and the same bytes named as the other netpbm
  // kinds (one decoder reads them all from the magic) and as a PNG.
  const File pgm = fxtest::text("P5 1 1 255 \x7f");
  for (const FREE_IMAGE_FORMAT f : {FIF_PGMRAW, FIF_PPM, FIF_PBM}) {
    EXPECT_TRUE(plan_image(f, Bytes{pgm.data(), pgm.size()}, plan)) << FreeImage_GetFormatFromFIF(f);
    EXPECT_EQ(plan.width, 1u);
  }
  EXPECT_FALSE(plan_image(FIF_PNG, Bytes{pgm.data(), pgm.size()}, plan));
}

TEST(ImageTable, BudgetHoldsOnBothSides) {
  Plan plan;
  plan.decoded_bits = 8;
  plan.width = 8192;
  plan.height = static_cast<uint32_t>(Budget::kPixels / 8192);
  EXPECT_TRUE(within_budget(plan, 16384));
  EXPECT_FALSE(within_budget(plan, 8191));  // GL's largest side
  EXPECT_FALSE(within_budget(plan, 0));     // no context
  plan.height += 1;
  EXPECT_FALSE(within_budget(plan, 16384));
  plan.height -= 1;
  plan.decoded_bits = 128;  // four floats: all the decoder's bytes
  EXPECT_TRUE(within_budget(plan, 16384));
  plan.decoder_bytes = 1;
  EXPECT_FALSE(within_budget(plan, 16384));
  plan.decoded_bits = 8;
  plan.passes = Budget::kPasses + 1;
  EXPECT_FALSE(within_budget(plan, 16384));
}

namespace {

// A WebP file of one chunk whose first bytes give the canvas.
File webp(const char *chunk, const File &head) {
  File b = fxtest::text("RIFF");
  fxtest::put_le32(b, uint32_t(4 + 8 + head.size()));
  fxtest::put(b, "WEBP");
  fxtest::put(b, chunk);
  fxtest::put_le32(b, uint32_t(head.size()));
  fxtest::put(b, head);
  return b;
}

}  // namespace

// The first chunk of a WebP file says which of its three forms it is, and
// each form its canvas size with a signature of its own: the lossless
// bitstream's byte 0x2f, a lossy key frame's start code 9d 01 2a.
TEST(ImageTable, WebpFormsAndTheirSignatures) {
  // Lossless: 0x2f, then 14 bits of width - 1 and of height - 1.
  auto lossless = [](uint8_t signature, uint32_t w, uint32_t h) {
    File head = {signature};
    fxtest::put_le32(head, (w - 1) | (h - 1) << 14);
    head.resize(10, 0);
    return webp("VP8L", head);
  };
  // Lossy: a 3-byte frame tag, the start code, then 14-bit width and height.
  auto lossy = [](File start, uint32_t w, uint32_t h) {
    File head = {0x30, 0x01, 0x00};
    fxtest::put(head, start);
    fxtest::put_le16(head, w);
    fxtest::put_le16(head, h);
    head.resize(10, 0);
    return webp("VP8 ", head);
  };
  File extended_head = {0x10, 0, 0, 0};
  for (uint32_t v : {99u, 49u}) {  // 24-bit sizes less one
    extended_head.insert(extended_head.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
  }
  struct Case {
    const char *name;
    File file;
    uint32_t width, height;  // 0: refused
  };
  const std::vector<Case> cases = {
      {"lossless", lossless(0x2f, 300, 2), 300, 2},
      {"lossless without its signature byte", lossless(0x2e, 300, 2), 0, 0},
      {"lossless of 16384 x 16384", lossless(0x2f, 16384, 16384), 0, 0},
      {"lossy", lossy({0x9d, 0x01, 0x2a}, 7, 5), 7, 5},
      {"lossy without its start code", lossy({0x9d, 0x01, 0x2b}, 7, 5), 0, 0},
      {"lossy of width 0", lossy({0x9d, 0x01, 0x2a}, 0, 5), 0, 0},
      {"extended", webp("VP8X", extended_head), 100, 50},
      {"an unknown first chunk", webp("VP8Y", extended_head), 0, 0},
  };
  for (const Case &c : cases) {
    Plan plan;
    EXPECT_EQ(plan_image(FIF_WEBP, Bytes{c.file.data(), c.file.size()}, plan), c.width != 0) << c.name;
    if (c.width == 0) continue;
    EXPECT_EQ(plan.width, c.width) << c.name;
    EXPECT_EQ(plan.height, c.height) << c.name;
    // The RIFF size must not claim more than the file holds.
    File cut = c.file;
    cut.pop_back();
    EXPECT_FALSE(plan_image(FIF_WEBP, Bytes{cut.data(), cut.size()}, plan)) << c.name << " a byte short";
  }
}

// Through the loader: a PNG named as each other format gives 0 with no GL
// call (the PICT decoder once hung on any picture named .pict; the formats
// without a signature must refuse it), and loads under its own name.
class ImageTableLoads : public fxtest::GLTest {};

TEST_F(ImageTableLoads, APngNamedAsAnotherFormatGivesZero) {
  fx::Texture_InitSystem();
  texture_test::ImageDir dir;
  FIMEMORY *memory = FreeImage_OpenMemory();
  FIBITMAP *dib = texture_test::bitmap_of(2, 1, 24, {{200, 10, 10, 255}, {10, 200, 10, 255}});
  ASSERT_TRUE(FreeImage_SaveToMemory(FIF_PNG, dib, memory, 0));
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  const File png(data, data + size);
  FreeImage_CloseMemory(memory);
  for (const char *name : {"picture.pict", "picture.pct", "picture.bmp", "picture.jpg", "picture.gif", "picture.tga",
                           "picture.cut", "picture.koa", "picture.pcd", "picture.wbmp", "picture.psd", "picture.dds",
                           "picture.ico", "picture.pcx", "picture.ppm"}) {
    const std::string file = dir.path(name);
    fxtest::write_file(file, png);
    EXPECT_TRUE(refusal_test::refused(file, png));
  }
  const std::string own = dir.path("picture.png");
  fxtest::write_file(own, png);
  EXPECT_NE(fxtest::held(fx::Texture_Load(own.c_str())), 0);
}
