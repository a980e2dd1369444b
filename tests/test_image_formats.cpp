// Every format FreeImage offers, through Texture_Load: files of the formats it
// writes are made here from bitmaps laid out here (24- or 32-bit colour,
// 8-bit grey, 1 bit, floating point); the read-only ones come from
// tests/data/images, laid out by hand (make_images.py there). Each loads as
// the picture it was made of: exactly for the lossless formats, within the
// loss of the lossy ones, so the checks in front of the decoders turn no
// valid file away and the conversion after them shows what the file holds.
#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "image_bytes.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture_images.h"
#include "texture_support.h"

using fxtest::GLTest;
using fxtest::Picture;
using fxtest::Rgb;
using namespace texture_test;

namespace {

constexpr int kSide = 64;  // square, as icons must be

// The pictures the bitmaps hold, top row first: colour (with one pure black
// pixel, the colour key), grey levels (one 0) and black and white squares.
Picture colour_picture() {
  return fxtest::picture(kSide, kSide, [](int x, int y) {
    return x == 2 && y == 1 ? Rgb{0, 0, 0} : Rgb{uint8_t(x * 4), uint8_t(y * 3), uint8_t(255 - x * 3)};
  });
}
uint8_t grey_level(int x, int y) { return uint8_t(x == 2 && y == 1 ? 0 : x * 3 + y + 1); }
Picture grey_picture() {
  return fxtest::picture(kSide, kSide, [](int x, int y) {
    const uint8_t v = grey_level(x, y);
    return Rgb{v, v, v};
  });
}
bool white(int x, int y) { return (x / 4 + y / 4) % 2 == 1; }
Picture bilevel_picture() {
  return fxtest::picture(kSide, kSide, [](int x, int y) {
    const uint8_t v = white(x, y) ? 255 : 0;
    return Rgb{v, v, v};
  });
}

// A form a format may be written in: the bitmap, laid out here from its
// picture (FreeImage counts rows from the bottom), and that picture.
struct Form {
  const char *name;
  bool (*offered)(FREE_IMAGE_FORMAT);
  FIBITMAP *(*make)();
  Picture (*picture)();
};

FIBITMAP *colour_bitmap(int bpp) {
  const Picture p = colour_picture();
  FIBITMAP *dib = FreeImage_Allocate(kSide, kSide, bpp);
  for (int y = 0; y < kSide; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, kSide - 1 - y);
    for (int x = 0; x < kSide; ++x) {
      BYTE *q = line + x * (bpp / 8);
      q[FI_RGBA_RED] = p.at(x, y).r, q[FI_RGBA_GREEN] = p.at(x, y).g, q[FI_RGBA_BLUE] = p.at(x, y).b;
      if (bpp == 32) q[FI_RGBA_ALPHA] = 255;
    }
  }
  return dib;
}

FIBITMAP *grey_bitmap() {
  FIBITMAP *dib = FreeImage_Allocate(kSide, kSide, 8);
  RGBQUAD *palette = FreeImage_GetPalette(dib);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) FreeImage_GetScanLine(dib, kSide - 1 - y)[x] = grey_level(x, y);
  return dib;
}

FIBITMAP *bilevel_bitmap() {
  FIBITMAP *dib = FreeImage_Allocate(kSide, kSide, 1);
  RGBQUAD *palette = FreeImage_GetPalette(dib);
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{255, 255, 255, 0};
  for (int y = 0; y < kSide; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, kSide - 1 - y);
    for (int x = 0; x < kSide; ++x)
      if (white(x, y)) line[x / 8] |= BYTE(0x80 >> (x % 8));
  }
  return dib;
}

// Floats of level / 255, which the conversion's rule (clamped, times 255,
// rounded) gives back as the level.
FIBITMAP *float_bitmap(bool colour) {
  const Picture p = colour ? colour_picture() : grey_picture();
  FIBITMAP *dib = FreeImage_AllocateT(colour ? FIT_RGBF : FIT_FLOAT, kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    float *line = reinterpret_cast<float *>(FreeImage_GetScanLine(dib, kSide - 1 - y));
    for (int x = 0; x < kSide; ++x) {
      const Rgb &c = p.at(x, y);
      if (colour) {
        line[3 * x] = c.r / 255.0f, line[3 * x + 1] = c.g / 255.0f, line[3 * x + 2] = c.b / 255.0f;
      } else {
        line[x] = c.r / 255.0f;
      }
    }
  }
  return dib;
}

const Form kForms[] = {
    {"24-bit", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportBPP(f, 24)); },
     [] { return colour_bitmap(24); }, colour_picture},
    {"32-bit", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportBPP(f, 32)); },
     [] { return colour_bitmap(32); }, colour_picture},
    {"8-bit grey", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportBPP(f, 8)); }, grey_bitmap,
     grey_picture},
    {"1-bit", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportBPP(f, 1)); }, bilevel_bitmap,
     bilevel_picture},
    {"float grey", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportType(f, FIT_FLOAT)); },
     [] { return float_bitmap(false); }, grey_picture},
    {"float colour", [](FREE_IMAGE_FORMAT f) { return bool(FreeImage_FIFSupportsExportType(f, FIT_RGBF)); },
     [] { return float_bitmap(true); }, colour_picture},
};

// How far a decoded channel may lie from the picture written: JPEG (also
// inside JNG) and WebP (lossy unless asked) lose detail, and the lone black
// pixel's block most, which is left out for them; Radiance keeps 8 bits of
// mantissa under one shared exponent.
struct Loss {
  FREE_IMAGE_FORMAT format;
  int mean_tenths;  // mean absolute difference over all channels, in tenths
  int largest;
  bool skip_key_block;
};
constexpr Loss kLossy[] = {
    {FIF_JPEG, 40, 24, true}, {FIF_JNG, 40, 24, true}, {FIF_WEBP, 40, 24, true}, {FIF_HDR, 10, 2, false}};

// The loaded texture against the picture: "" when within the loss (none for
// lossless formats), and alpha 0 exactly where the decoded colour is black.
std::string against(const Record &r, const Picture &p, const Loss *loss) {
  if (loss == nullptr) return fxtest::texel_difference(r.pixels, p);
  const fxtest::File want = fxtest::texels(p);
  long total = 0;
  int largest = 0;
  for (size_t i = 0; i < want.size(); i += 4) {
    // Texel (x, y) shows picture pixel (width - 1 - x, y).
    const int x = kSide - 1 - int(i / 4 % kSide), y = int(i / 4 / kSide);
    const bool key_block = loss->skip_key_block && x < 8 && y < 8;
    for (size_t c = 0; c < 3 && !key_block; ++c) {
      const int d = std::abs(int(r.pixels[i + c]) - int(want[i + c]));
      total += d;
      largest = std::max(largest, d);
    }
    const bool black = (r.pixels[i] | r.pixels[i + 1] | r.pixels[i + 2]) == 0;
    if (r.pixels[i + 3] != (black ? 0 : 255)) return "texel " + std::to_string(i / 4) + ": alpha against its colour";
  }
  const long mean_tenths = total * 10 / long(want.size() / 4 * 3);
  if (mean_tenths > loss->mean_tenths || largest > loss->largest)
    return "mean difference " + std::to_string(mean_tenths) + " tenths, largest " + std::to_string(largest);
  return "";
}

std::string first_extension(FREE_IMAGE_FORMAT fif) {
  const std::string list = FreeImage_GetFIFExtensionList(fif);
  return list.substr(0, list.find(','));
}

}  // namespace

TEST_F(GLTest, EveryFormatFreeImageWritesLoadsWithThePictureWritten) {
  fx::Texture_InitSystem();
  ImageDir dir;
  std::vector<std::string> loaded, unwritten, refused;
  for (int i = 0; i < FreeImage_GetFIFCount(); ++i) {
    const auto fif = static_cast<FREE_IMAGE_FORMAT>(i);
    if (!FreeImage_FIFSupportsReading(fif) || !FreeImage_FIFSupportsWriting(fif)) continue;
    // Debian's JPEG-XR encoder writes no file, and its memcpy overlaps
    // itself (the sanitizer lane stops there); the PSD writer leaks a buffer
    // a file, so PSD files come from the fixtures.
    if (fif == FIF_JXR || fif == FIF_PSD) continue;
    const std::string file = dir.path("fif" + std::to_string(i) + "." + first_extension(fif));
    const Form *form = nullptr;
    for (const Form &f : kForms) {
      if (form != nullptr || !f.offered(fif)) continue;
      FIBITMAP *dib = f.make();
      if (FreeImage_Save(fif, dib, file.c_str(), 0)) form = &f;
      FreeImage_Unload(dib);
    }
    if (form == nullptr) {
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
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << file << " (" << form->name << ")";
    const Record &r = record(t);
    ASSERT_EQ(r.width, kSide) << file;
    ASSERT_EQ(r.height, kSide) << file;
    const Loss *loss = nullptr;
    for (const Loss &l : kLossy)
      if (l.format == fif) loss = &l;
    // FreeImage writes PFM rows top row first where the format has the
    // bottom row first: by the format's rules its file shows the picture
    // upside down.
    Picture want = form->picture();
    if (fif == FIF_PFM)
      for (int y = 0; y < want.height / 2; ++y)
        std::swap_ranges(want.rgb.begin() + ptrdiff_t(y) * want.width, want.rgb.begin() + ptrdiff_t(y + 1) * want.width,
                         want.rgb.begin() + ptrdiff_t(want.height - 1 - y) * want.width);
    EXPECT_EQ(against(r, want, loss), "") << file << " (" << form->name << ")";
    loaded.push_back(FreeImage_GetFormatFromFIF(fif));
  }
  // BMP, ICO, the PBM/PGM/PPM family, PNG, TARGA, WBMP, XPM, GIF, HDR,
  // PFM, TIFF and WebP in both lanes; JPEG and JNG too on Linux (no JPEG-XR: see
  // above; the table's refused formats, TIFF, EXR, J2K and JP2 among them).
  EXPECT_GE(loaded.size(), sizeof(void *) == 4 ? 15u : 18u)
      << "loaded " << ::testing::PrintToString(loaded) << ", not written " << ::testing::PrintToString(unwritten);
  std::printf("loaded %s; not written by FreeImage %s; refused %s\n", ::testing::PrintToString(loaded).c_str(),
              ::testing::PrintToString(unwritten).c_str(), ::testing::PrintToString(refused).c_str());
}

namespace {

// make_images.py's picture, top row first, and its colours in sorted order
// (the palette of the indexed files, whose indices the grey CUT file shows
// as levels 20 apart).
const Picture kFixture{4,
                       3,
                       {{255, 0, 0},
                        {0, 255, 0},
                        {0, 0, 255},
                        {0, 0, 0},
                        {255, 255, 0},
                        {0, 255, 255},
                        {255, 0, 255},
                        {255, 255, 255},
                        {128, 64, 32},
                        {1, 0, 0},
                        {32, 64, 128},
                        {200, 200, 200}}};

int palette_index(const Rgb &c) {
  std::vector<std::array<uint8_t, 3>> colours;
  for (const Rgb &p : kFixture.rgb) colours.push_back({p.r, p.g, p.b});
  std::sort(colours.begin(), colours.end());
  return int(std::find(colours.begin(), colours.end(), std::array<uint8_t, 3>{c.r, c.g, c.b}) - colours.begin());
}

Picture fixture_as(const std::function<Rgb(const Rgb &)> &f) {
  Picture p = kFixture;
  for (Rgb &c : p.rgb) c = f(c);
  return p;
}

}  // namespace

// The read-only formats' fixtures show their picture: in colour where the
// file holds colours or a palette of them; as grey levels of the palette
// indices in CUT (its palette is another file); as index parity, set bits
// black, in XBM; as the one block's two colours in the DXT1 file. (Koala:
// test_image_koala.cpp.)
TEST_F(GLTest, ReadOnlyFormatsLoadAsTheirPicture) {
  fx::Texture_InitSystem();
  Picture cut = fixture_as([](const Rgb &c) {
    const uint8_t v = uint8_t(palette_index(c) * 20);
    return Rgb{v, v, v};
  });
  std::fill_n(cut.rgb.begin() + 4, 4, Rgb{90, 90, 90});  // the second row is one run of 90
  const Picture xbm = fixture_as([](const Rgb &c) {
    const uint8_t v = palette_index(c) % 2 ? 0 : 255;
    return Rgb{v, v, v};
  });
  // c0 red and c1 blue (565), indices 0 1 0 1 in every row.
  const Picture dxt1 = fxtest::picture(4, 4, [](int x, int) { return x % 2 ? Rgb{0, 0, 255} : Rgb{255, 0, 0}; });
  const struct {
    const char *name;
    const Picture &picture;
  } cases[] = {
      {"picture.cut", cut},      {"picture.lbm", kFixture},     {"picture.iff", kFixture},
      {"picture.pcx", kFixture}, {"picture24.pcx", kFixture},   {"picture.ras", kFixture},
      {"picture.sgi", kFixture}, {"picture_rle.rgb", kFixture}, {"picture.xbm", xbm},
      {"picture.dds", kFixture}, {"picture_dxt1.dds", dxt1},    {"picture.mng", kFixture},
      {"picture.psd", kFixture}, {"picture_rle.psd", kFixture},
  };
  for (const auto &c : cases) {
    const std::string file = std::string(FX_TEST_DATA_DIR) + "/images/valid/" + c.name;
    if (!FreeImage_FIFSupportsReading(FreeImage_GetFIFFromFilename(file.c_str()))) {
      // Formats this FreeImage knows by name only (MNG in the Windows lane).
      EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << c.name;
      continue;
    }
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << c.name;
    const Record &r = record(t);
    ASSERT_EQ(r.width, c.picture.width) << c.name;
    ASSERT_EQ(r.height, c.picture.height) << c.name;
    EXPECT_EQ(fxtest::texel_difference(r.pixels, c.picture), "") << c.name;
  }
}
