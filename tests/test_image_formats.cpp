// Every format FreeImage offers, through Texture_Load: files of the formats it
// writes are made here; the read-only ones come from tests/data/images, laid
// out by hand (make_images.py there). Each loads with exactly the texels that
// FreeImage's own decoding and the library's conversion give, so the checks
// in front of the decoders turn no valid file away.
#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using namespace texture_test;

namespace {

// What FreeImage makes of the file with the format its name gives, converted
// by the library's own conversion; empty when FreeImage reads nothing.
std::vector<uint8_t> expected_texels(const std::string &file, int &width, int &height) {
  FIBITMAP *dib = FreeImage_Load(FreeImage_GetFIFFromFilename(file.c_str()), file.c_str(), 0);
  if (dib == nullptr) return {};
  width = static_cast<int>(FreeImage_GetWidth(dib));
  height = static_cast<int>(FreeImage_GetHeight(dib));
  const intptr_t buffer = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), width, height);
  FreeImage_Unload(dib);
  if (buffer == 0) return {};
  const auto *p = reinterpret_cast<const uint8_t *>(buffer);
  std::vector<uint8_t> out(p, p + size_t(width) * height * 4);
  std::free(reinterpret_cast<void *>(buffer));
  return out;
}

// Loads the file and compares it with FreeImage's reading; false (with the
// failures reported) when they differ. FreeImage writes and reads PFM rows
// top row first where the format has the bottom row first, so its PFM file
// loads as its reading turned upside down.
void expect_loads_as_freeimage_reads(const std::string &file) {
  int w = 0, h = 0;
  std::vector<uint8_t> expected = expected_texels(file, w, h);
  if (FreeImage_GetFIFFromFilename(file.c_str()) == FIF_PFM)
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(expected.begin() + ptrdiff_t(y) * w * 4, expected.begin() + ptrdiff_t(y + 1) * w * 4,
                       expected.begin() + ptrdiff_t(h - 1 - y) * w * 4);
  ASSERT_FALSE(expected.empty()) << file << ": FreeImage reads nothing";
  const ofx_handle t = held(fx::Texture_Load(file.c_str()));
  ASSERT_NE(t, 0) << file;
  const Record &r = record(t);
  ASSERT_EQ(r.width, w) << file;
  ASSERT_EQ(r.height, h) << file;
  EXPECT_EQ(std::memcmp(r.pixels, expected.data(), expected.size()), 0) << file << ": texels differ";
}

std::string first_extension(FREE_IMAGE_FORMAT fif) {
  const std::string list = FreeImage_GetFIFExtensionList(fif);
  return list.substr(0, list.find(','));
}

// A 64 x 64 picture (square, as icons must be, and large enough for JPEG 2000) saved in the first form the format
// writes: 24 or 32 bits, 8-bit grey, 1 bit, or floating point for the high-dynamic-range formats. False when FreeImage
// writes none of them.
bool save_picture(FREE_IMAGE_FORMAT fif, const std::string &file) {
  FIBITMAP *base = FreeImage_Allocate(64, 64, 24);
  for (unsigned y = 0; y < 64; ++y)
    for (unsigned x = 0; x < 64; ++x) {
      RGBQUAD c{static_cast<BYTE>(x * 4), static_cast<BYTE>(y * 3), static_cast<BYTE>(255 - x * 3), 0};
      if (x == 2 && y == 1) c = RGBQUAD{0, 0, 0, 0};  // the colour key
      FreeImage_SetPixelColor(base, x, y, &c);
    }
  struct Form {
    bool offered;
    FIBITMAP *(*make)(FIBITMAP *);
  };
  const Form forms[] = {
      {bool(FreeImage_FIFSupportsExportBPP(fif, 24)), [](FIBITMAP *b) { return FreeImage_Clone(b); }},
      {bool(FreeImage_FIFSupportsExportBPP(fif, 32)), [](FIBITMAP *b) { return FreeImage_ConvertTo32Bits(b); }},
      {bool(FreeImage_FIFSupportsExportBPP(fif, 8)), [](FIBITMAP *b) { return FreeImage_ConvertToGreyscale(b); }},
      {bool(FreeImage_FIFSupportsExportBPP(fif, 1)), [](FIBITMAP *b) { return FreeImage_Threshold(b, 128); }},
      {bool(FreeImage_FIFSupportsExportType(fif, FIT_FLOAT)), [](FIBITMAP *b) { return FreeImage_ConvertToFloat(b); }},
      {bool(FreeImage_FIFSupportsExportType(fif, FIT_RGBF)), [](FIBITMAP *b) { return FreeImage_ConvertToRGBF(b); }},
  };
  bool saved = false;
  for (const Form &f : forms) {
    if (!f.offered || saved) continue;
    FIBITMAP *dib = f.make(base);
    saved = dib != nullptr && FreeImage_Save(fif, dib, file.c_str(), 0);
    if (dib != nullptr) FreeImage_Unload(dib);
  }
  FreeImage_Unload(base);
  return saved;
}

}  // namespace

TEST_F(GLTest, EveryFormatFreeImageWritesLoadsAsFreeImageReadsIt) {
  fx::Texture_InitSystem();
  ImageDir dir;
  std::vector<std::string> loaded, unwritten, unconverted, refused;
  for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
    const auto fif = static_cast<FREE_IMAGE_FORMAT>(i);
    if (!FreeImage_FIFSupportsReading(fif) || !FreeImage_FIFSupportsWriting(fif)) continue;
    // Debian's JPEG-XR encoder writes no file, and its memcpy overlaps
    // itself (the sanitizer lane stops there); the PSD writer leaks a buffer
    // a file, so PSD files come from the fixtures.
    if (fif == FIF_JXR || fif == FIF_PSD) continue;
    const std::string file = dir.path("fif" + std::to_string(i) + "." + first_extension(fif));
    if (!save_picture(fif, file)) {
      unwritten.push_back(FreeImage_GetFormatFromFIF(fif));
      continue;
    }
    // Formats the loader's table refuses whatever the file (their decoders
    // do not survive damaged input and cannot be read ahead of them).
    const ofx::texture::FormatRow *row = ofx::texture::format_row(ofx::texture::image_format(fif));
    if (row == nullptr || row->refused()) {
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << file;
      refused.push_back(FreeImage_GetFormatFromFIF(fif));
      continue;
    }
    int w = 0, h = 0;
    if (expected_texels(file, w, h).empty()) {
      // A picture FreeImage reads but cannot give as 8-bit colours (floating
      // point RGB: HDR) is not loaded.
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << file;
      unconverted.push_back(FreeImage_GetFormatFromFIF(fif));
      continue;
    }
    expect_loads_as_freeimage_reads(file);
    loaded.push_back(FreeImage_GetFormatFromFIF(fif));
  }
  // BMP, ICO, JPEG, JNG, the PBM/PGM/PPM family, PNG, TARGA, WBMP, XPM,
  // GIF, HDR, PFM and WebP, in both lanes (no JPEG-XR: see above; the
  // table's refused formats, TIFF, EXR, J2K and JP2 among them).
  EXPECT_GE(loaded.size(), 18u) << "loaded " << ::testing::PrintToString(loaded) << ", not written "
                                << ::testing::PrintToString(unwritten) << ", not convertible "
                                << ::testing::PrintToString(unconverted);
  std::printf("loaded %s; not written by FreeImage %s; not convertible %s; refused %s\n",
              ::testing::PrintToString(loaded).c_str(), ::testing::PrintToString(unwritten).c_str(),
              ::testing::PrintToString(unconverted).c_str(), ::testing::PrintToString(refused).c_str());
}

TEST_F(GLTest, ReadOnlyFormatsLoadAsFreeImageReadsThem) {
  fx::Texture_InitSystem();
  for (const char *name : {"picture.cut", "picture.koa", "picture.lbm", "picture.iff", "picture.pcx", "picture24.pcx",
                           "picture.ras", "picture.sgi", "picture_rle.rgb", "picture.xbm", "picture.dds",
                           "picture_dxt1.dds", "picture.mng", "picture.psd", "picture_rle.psd"}) {
    const std::string file = std::string(FX_TEST_DATA_DIR) + "/images/valid/" + name;
    if (!FreeImage_FIFSupportsReading(FreeImage_GetFIFFromFilename(file.c_str()))) {
      // Formats this FreeImage knows by name only (MNG in the Windows lane).
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << name;
      continue;
    }
    expect_loads_as_freeimage_reads(file);
  }
}

// The fixtures hold one 4 x 3 picture; the true-colour ones must show it, so
// the comparison above is not between two equally wrong readings.
TEST_F(GLTest, TrueColourFixturesShowTheirPicture) {
  fx::Texture_InitSystem();
  struct Pick {
    int x, y;
    Rgba8 texel;
  };
  // Output row y is the picture's row y (top first), mirrored: output
  // (x, y) is the picture's (3 - x, y). Black is the colour key.
  const Pick picks[] = {{0, 0, {0, 0, 0, 0}},
                        {3, 0, {255, 0, 0, 255}},
                        {0, 2, {200, 200, 200, 255}},
                        {2, 2, {1, 0, 0, 255}},
                        {1, 1, {255, 0, 255, 255}}};
  for (const char *name : {"picture24.pcx", "picture.ras", "picture.sgi", "picture_rle.rgb", "picture.dds",
                           "picture.mng", "picture.psd", "picture_rle.psd"}) {
    const std::string file = std::string(FX_TEST_DATA_DIR) + "/images/valid/" + name;
    if (!FreeImage_FIFSupportsReading(FreeImage_GetFIFFromFilename(file.c_str()))) continue;
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << name;
    const Record &r = record(t);
    ASSERT_EQ(r.width, 4) << name;
    ASSERT_EQ(r.height, 3) << name;
    for (const Pick &p : picks) {
      Rgba8 got;
      std::memcpy(&got, r.pixels + (p.x + p.y * 4) * 4, 4);
      EXPECT_EQ(got, p.texel) << name << " at " << p.x << ", " << p.y;
    }
  }
}

// TARGA's run-length packets are walked before its decoder sees them: files
// FreeImage writes with them, palettised and true-colour, still load.
TEST_F(GLTest, RunLengthTargaLoadsAsFreeImageReadsIt) {
  fx::Texture_InitSystem();
  ImageDir dir;
  // Long runs (flat rows) and raw packets (a varied row) in one picture.
  std::vector<Rgba8> picture;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 300; ++x)
      picture.push_back(y % 3 == 0 ? Rgba8{uint8_t(x * 7), uint8_t(x * 13), uint8_t(y * 20), 255}
                                   : Rgba8{uint8_t(y * 25), 10, 200, 255});
  for (int bpp : {8, 24, 32}) {
    FIBITMAP *dib = bitmap_of(300, 9, 32, picture);
    if (bpp != 32) {
      FIBITMAP *converted = bpp == 8 ? FreeImage_ColorQuantize(dib, FIQ_WUQUANT) : FreeImage_ConvertTo24Bits(dib);
      FreeImage_Unload(dib);
      dib = converted;
    }
    const std::string file = dir.path("rle" + std::to_string(bpp) + ".tga");
    ASSERT_TRUE(FreeImage_Save(FIF_TARGA, dib, file.c_str(), TARGA_SAVE_RLE)) << bpp;
    FreeImage_Unload(dib);
    expect_loads_as_freeimage_reads(file);
  }
}
