// TARGA: an 18-byte header (ID length, colour-map type, image type, the
// map's first entry, length and entry bits, origin, width, height, pixel
// depth, descriptor), the ID field, the colour map, then the pixels raw or
// as run-length packets (a count byte; its top bit set: one pixel repeated,
// clear: that many pixels), and optionally a version 2 footer. The
// descriptor's bits 4 and 5 say where the first pixel is (bit 5 top, bit 4
// right). Colour pixels are blue, green, red (and alpha); 16-bit ones
// x rrrrr ggggg bbbbb. Every fixture is laid out here, and its picture is
// what those rules make of it.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gl_context.h"
#include "image_cases.h"

using namespace image_cases;
using fxtest::File;
using fxtest::grey;
using fxtest::put;
using fxtest::put_le16;
using fxtest::put_le32;
using fxtest::Rgb;

namespace {

File tga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor, const File &pixels,
         const File &map = {}, uint8_t map_bits = 0, uint16_t first_entry = 0) {
  File b = {2, uint8_t(map.empty() ? 0 : 1), type};  // two bytes of ID field
  put_le16(b, first_entry);
  put_le16(b, uint32_t(map.size() / ((map_bits + 7) / 8 + (map_bits == 0))));
  b.push_back(map_bits);
  put_le32(b, 0);  // origin
  put_le16(b, width);
  put_le16(b, height);
  b.push_back(depth);
  b.push_back(descriptor);
  put(b, "id");
  put(b, map);
  put(b, pixels);
  return b;
}

// A version 2 footer: extension area offset, developer area offset, the tag.
File footer(uint32_t extension) {
  File b;
  put_le32(b, extension);
  put_le32(b, 0);
  put(b, std::string("TRUEVISION-XFILE.\0", 18));
  return b;
}

// Grey and alpha bytes of the given levels, alpha running down from 255 so
// that some non-black pixels are fully transparent in the file.
File grey_alpha(const std::vector<uint8_t> &levels) {
  File b;
  for (size_t i = 0; i < levels.size(); ++i) {
    b.push_back(levels[i]);
    b.push_back(uint8_t(255 - 51 * (i % 6)));
  }
  return b;
}

// Blue, green, red of each colour, in the order given.
File bgr(const std::vector<Rgb> &colours, bool alpha = false) {
  File b;
  for (const Rgb &c : colours) {
    b.insert(b.end(), {c.b, c.g, c.r});
    if (alpha) b.push_back(0x80);
  }
  return b;
}

const Rgb kA{10, 20, 30}, kB{250, 0, 0}, kC{0, 0, 0}, kD{1, 2, 200}, kE{90, 255, 7}, kF{33, 66, 99};
// 3 x 2, top row A B C, bottom row D E F.
const Picture kColours{3, 2, {kA, kB, kC, kD, kE, kF}};

std::vector<Case> colour_cases() {
  const File top_first = bgr({kA, kB, kC, kD, kE, kF}), bottom_first = bgr({kD, kE, kF, kA, kB, kC});
  File with_footer = tga(2, 3, 2, 24, 0x20, top_first);
  put(with_footer, footer(0));
  // An extension area of 495 bytes right after the pixels, no postage stamp.
  File extended = tga(2, 3, 2, 24, 0x20, top_first);
  const uint32_t extension_at = uint32_t(extended.size());
  File area(495, 0);
  area[0] = 0xef, area[1] = 0x01;  // its size, 495
  put(extended, area);
  put(extended, footer(extension_at));
  File extension_past = tga(2, 3, 2, 24, 0x20, top_first);
  put(extension_past, footer(uint32_t(extension_past.size())));  // 495 bytes would overlap the footer
  // 16 bits: only the 0 and 31 levels, which every widening rule agrees on.
  File rgb555;
  for (uint32_t v : {0x7c00u, 0x03e0u, 0x001fu, 0x7fffu}) put_le16(rgb555, v);
  return {
      {"bottom_left.tga", tga(2, 3, 2, 24, 0x00, bottom_first), kColours},
      {"top_left.tga", tga(2, 3, 2, 24, 0x20, top_first), kColours},
      {"bottom_right.tga", tga(2, 3, 2, 24, 0x10, bgr({kF, kE, kD, kC, kB, kA})), kColours},
      {"top_left_32.tga", tga(2, 3, 2, 32, 0x28, bgr({kA, kB, kC, kD, kE, kF}, true)), kColours},
      // A run of two, then a raw packet across the row end, then a run of two.
      {"rle_24.tga",
       tga(10, 3, 2, 24, 0x20,
           [] {
             File b = {0x81};
             put(b, bgr({kA}));
             b.push_back(0x01);
             put(b, bgr({kC, kD}));
             b.push_back(0x81);
             put(b, bgr({kF}));
             return b;
           }()),
       Picture{3, 2, {kA, kA, kC, kD, kF, kF}}},
      {"rgb555.tga", tga(2, 2, 2, 16, 0x20, rgb555),
       Picture{2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}}},
      {"footer.tga", with_footer, kColours},
      {"extension.tga", extended, kColours},
      {"extension_past_footer.tga", extension_past, kRefused},
      // Types and depths the format does not have, and no picture at all.
      {"type_4.tga", tga(4, 3, 2, 24, 0x20, top_first), kRefused},
      {"type_0.tga", tga(0, 3, 2, 24, 0x20, top_first), kRefused},
      {"depth_12.tga", tga(2, 3, 2, 12, 0x20, top_first), kRefused},
      {"width_0.tga", tga(2, 0, 2, 24, 0x20, top_first), kRefused},
      {"a_pixel_short.tga", tga(2, 3, 2, 24, 0x20, File(top_first.begin(), top_first.end() - 3)), kRefused},
      // A header cut inside a 255-byte ID field; a 19-byte run-length file
      // declaring 8192 x 2048 (its decoder read on past the end for
      // seconds); uncompressed pixels missing.
      {"long_id.tga",
       [] {
         File b = tga(2, 8, 8, 24, 0x20, {});
         b[0] = 255;
         b.resize(18);
         put(b, "abc");
         return b;
       }(),
       kRefused},
      {"rle_8192x2048.tga",
       [] {
         File b = tga(10, 8192, 2048, 24, 0x00, {0xff});
         b[0] = 0, b.erase(b.begin() + 18, b.begin() + 20);  // no ID field
         return b;
       }(),
       kRefused},
      {"short_pixels.tga", tga(2, 4, 4, 32, 0x00, File(4 * 4 * 4 - 1, 0)), kRefused},
      // A run packet that reaches past the last pixel.
      {"rle_past_the_end.tga",
       tga(10, 3, 2, 24, 0x20,
           [] {
             File b = {0x84};
             put(b, bgr({kA}));
             b.push_back(0x81);
             put(b, bgr({kB}));
             return b;
           }()),
       kRefused},
  };
}

std::vector<Case> grey_and_map_cases() {
  // Top row 10 200 0, bottom row 255 1 128.
  const Picture p = grey(3, 2, {10, 200, 0, 255, 1, 128});
  // A tall run-length picture whose packets are far fewer bytes than rows:
  // 128 pixels of 90, then 72 of 30.
  File tall = {0xff, 90, 7, 0xc7, 30, 7};
  std::vector<uint8_t> tall_levels(200, 30);
  std::fill_n(tall_levels.begin(), 128, uint8_t(90));
  const Picture colours{2, 1, {{10, 20, 30}, {250, 0, 0}}};
  return {
      // Bottom-left origin (rows bottom first), eight alpha bits.
      {"grey_alpha_bottom_left.tga", tga(3, 3, 2, 16, 0x08, grey_alpha({255, 1, 128, 10, 200, 0})), p},
      // Top-left origin.
      {"grey_alpha_top_left.tga", tga(3, 3, 2, 16, 0x28, grey_alpha({10, 200, 0, 255, 1, 128})), p},
      // Top-right origin: rows top first, each from the right.
      {"grey_alpha_top_right.tga", tga(3, 3, 2, 16, 0x38, grey_alpha({0, 200, 10, 128, 1, 255})), p},
      // Run-length: a run of 2, a raw packet across the row end, a run of 2
      // ending the picture.
      {"grey_alpha_rle.tga", tga(11, 3, 2, 16, 0x28, {0x81, 77, 0, 0x01, 0, 0, 255, 9, 0x81, 60, 255}),
       grey(3, 2, {77, 77, 0, 255, 60, 60})},
      {"grey_alpha_rle_tall.tga", tga(11, 1, 200, 16, 0x28, tall), grey(1, 200, tall_levels)},
      // A cut run-length stream is still refused.
      {"grey_alpha_rle_cut.tga", tga(11, 3, 2, 16, 0x28, {0x81, 77, 0, 0x01, 0, 0}), kRefused},
      // An 8-bit grey picture with a colour map, which grey pictures do not
      // use: its levels, not the map's colours.
      {"grey_with_map.tga", tga(3, 2, 1, 8, 0x28, {0, 1}, {0, 0, 255, 0, 255, 0}, 24), grey(2, 1, {0, 1})},
      {"grey_with_map_rle.tga", tga(11, 2, 1, 8, 0x28, {0x81, 1}, {0, 0, 255, 0, 255, 0}, 24), grey(2, 1, {1, 1})},
      // True colour with a colour map: the pixels after the map.
      {"true_colour_with_map.tga", tga(2, 2, 1, 24, 0x20, {30, 20, 10, 0, 0, 250}, {1, 2, 3, 4, 5, 6}, 24), colours},
      {"true_colour_with_map_rle.tga", tga(10, 2, 1, 24, 0x20, {0x01, 30, 20, 10, 0, 0, 250}, {1, 2, 3}, 24), colours},
      {"true_colour_32_with_map.tga", tga(2, 2, 1, 32, 0x28, {30, 20, 10, 0, 0, 0, 250, 255}, {1, 2, 3, 4}, 32),
       colours},
      // A map of indices 2-4, and one of 15-bit entries (x rrrrr ggggg bbbbb).
      {"map_from_2.tga", tga(1, 3, 1, 8, 0x20, {4, 2, 3}, {30, 20, 10, 0, 0, 250, 9, 9, 9}, 24, 2),
       Picture{3, 1, {{9, 9, 9}, {10, 20, 30}, {250, 0, 0}}}},
      {"map_from_2_rle.tga", tga(9, 3, 1, 8, 0x20, {0x82, 3}, {30, 20, 10, 0, 0, 250}, 24, 2),
       Picture{3, 1, {{250, 0, 0}, {250, 0, 0}, {250, 0, 0}}}},
      {"map_15_bits.tga", tga(1, 2, 1, 8, 0x20, {1, 0}, {0x1f, 0x80, 0xe0, 0x03}, 15),
       Picture{2, 1, {{0, 255, 0}, {0, 0, 255}}}},
      // Indices without a map, or outside it.
      {"indices_without_map.tga", tga(1, 2, 1, 8, 0x20, {1, 0}), kRefused},
      {"index_past_map.tga", tga(1, 2, 1, 8, 0x20, {1, 2}, {30, 20, 10, 0, 0, 250}, 24), kRefused},
      {"index_before_map.tga", tga(1, 3, 1, 8, 0x20, {4, 1, 3}, {30, 20, 10, 0, 0, 250, 9, 9, 9}, 24, 2), kRefused},
      {"index_past_map_rle.tga", tga(9, 2, 1, 8, 0x20, {0x81, 2}, {30, 20, 10, 0, 0, 250}, 24), kRefused},
  };
}

}  // namespace

TEST(ImageTgaReader, VerdictsAndSizes) {
  expect_verdicts(colour_cases());
  expect_verdicts(grey_and_map_cases());
}

class ImageTga : public fxtest::GLTest {};

TEST_F(ImageTga, TrueColourPicturesLoadAsTheirOriginSays) { expect_loads(colour_cases()); }

TEST_F(ImageTga, GreyAlphaAndColourMapsLoadAsTheFileSays) { expect_loads(grey_and_map_cases()); }

// Each prefix of a valid file lacks pixels, packets or map entries the
// picture needs, or only footer bytes the decoder may do without.
TEST_F(ImageTga, EveryCutIsRefusedOrLoadsWhole) {
  for (const std::vector<Case> &cases : {colour_cases(), grey_and_map_cases()})
    for (const Case &c : cases)
      if (c.picture.width != 0) expect_every_cut_refused_or_whole(c.name, c.bytes);
}

// Files FreeImage's encoder writes with run-length packets, palettised and
// true colour, show the picture it was given: long runs (flat rows) and raw
// packets (a varied row) in one picture. The palettised file's colours are
// those of the quantised bitmap handed to the encoder.
TEST_F(ImageTga, RunLengthFilesFreeImageWritesShowTheirPicture) {
  using texture_test::Rgba8;
  std::vector<Rgba8> colours;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 300; ++x)
      colours.push_back(y % 3 == 0 ? Rgba8{uint8_t(x * 7), uint8_t(x * 13), uint8_t(y * 20), 255}
                                   : Rgba8{uint8_t(y * 25), 10, 200, 255});
  std::vector<Case> cases;
  for (int bpp : {8, 24, 32}) {
    FIBITMAP *dib = texture_test::bitmap_of(300, 9, 32, colours);
    if (bpp != 32) {
      FIBITMAP *converted = bpp == 8 ? FreeImage_ColorQuantize(dib, FIQ_WUQUANT) : FreeImage_ConvertTo24Bits(dib);
      FreeImage_Unload(dib);
      dib = converted;
    }
    // The picture as the encoder is handed it, read from its rows.
    Picture p{300, 9, {}};
    const RGBQUAD *palette = FreeImage_GetPalette(dib);
    for (int y = 0; y < 9; ++y) {
      const BYTE *line = FreeImage_GetScanLine(dib, 8 - y);
      for (int x = 0; x < 300; ++x) {
        if (bpp == 8) {
          const RGBQUAD &q = palette[line[x]];
          p.rgb.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue});
        } else {
          const BYTE *q = line + x * (bpp / 8);
          p.rgb.push_back({q[FI_RGBA_RED], q[FI_RGBA_GREEN], q[FI_RGBA_BLUE]});
        }
      }
    }
    FIMEMORY *memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_TARGA, dib, memory, TARGA_SAVE_RLE)) << bpp;
    FreeImage_Unload(dib);
    BYTE *data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory, &data, &size);
    cases.push_back({"rle" + std::to_string(bpp) + ".tga", File(data, data + size), p});
    FreeImage_CloseMemory(memory);
  }
  expect_loads(cases);
}
