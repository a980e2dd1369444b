// Streams inside streams: JPEG pictures carried by JNG, MNG and PSD files,
// Exif maker notes, progressive JPEGs made of scans, GIF's LZW data, PNGs
// inside MNG and ICO files. Damaged ones (the project's hostile JPEGs in
// every container that carries a JPEG, maker notes pointing past their data,
// floods of empty scans, LZW data that ends before the last row) give 0 or a
// whole texture and nothing the sanitizers report; valid ones load with the
// pixels they hold. Fixtures are built here byte by byte from each format's
// layout, so the expected pixels are known without any decoder: flat 8 x 8
// blocks in JPEG (a block of only a DC coefficient decodes to one level under
// every IDCT), PNG and GIF rows written raw.
#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_context.h"
#include "image_bytes.h"
#include "recorder.h"
#include "texture/formats/table.h"
#include "texture_images.h"
#include "texture_support.h"
#include "refusal.h"

#if defined(__SANITIZE_ADDRESS__)
#  define STREAMS_TEST_LSAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define STREAMS_TEST_LSAN 1
#  endif
#endif
#ifdef STREAMS_TEST_LSAN
#  include <sanitizer/lsan_interface.h>
#endif
#ifndef _WIN32
#  include <sys/resource.h>
#endif

using fxtest::GLTest;
using namespace texture_test;

using fxtest::File;
using fxtest::picture;
using fxtest::Picture;
using fxtest::put;
using fxtest::put_be16;
using fxtest::put_be32;
using fxtest::put_le16;
using fxtest::put_le32;
using fxtest::Rgb;
using fxtest::write_file;

namespace {

bool plans(ofx::texture::ImageFormat format, const File &file, ofx::texture::Plan &plan) {
  return ofx::texture::plan_image(format, ofx::texture::Bytes{file.data(), file.size()}, plan);
}
bool plans(ofx::texture::ImageFormat format, const File &file) {
  ofx::texture::Plan plan;
  return plans(format, file, plan);
}

// The texture holds the picture top row first, each row from its right edge
// to its left (the 180-degree turn against GL's bottom-up rows), black keyed
// out.
void expect_texture(ofx_handle t, const Picture &p, const std::string &what) {
  ASSERT_NE(t, 0) << what;
  ASSERT_EQ(fx::Texture_Width(t), p.width) << what;
  ASSERT_EQ(fx::Texture_Height(t), p.height) << what;
  const uint8_t *texels = record(t).pixels;
  int wrong = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb &c = p.at(p.width - 1 - x, y);
      const uint8_t *q = texels + (size_t(y) * p.width + x) * 4;
      const uint8_t alpha = (c.r | c.g | c.b) == 0 ? 0 : 255;
      if (q[0] != c.r || q[1] != c.g || q[2] != c.b || q[3] != alpha) {
        if (wrong++ == 0)
          ADD_FAILURE() << what << ": texel (" << x << ", " << y << ") is " << int(q[0]) << " " << int(q[1]) << " "
                        << int(q[2]) << " " << int(q[3]) << ", the picture has " << int(c.r) << " " << int(c.g) << " "
                        << int(c.b);
      }
    }
  EXPECT_EQ(wrong, 0) << what << ": texels differ from the picture";
}

// Two loaded textures hold the same texels.
void expect_same(ofx_handle a, ofx_handle b, const std::string &what) {
  ASSERT_NE(a, 0) << what;
  ASSERT_NE(b, 0) << what;
  ASSERT_EQ(fx::Texture_Width(a), fx::Texture_Width(b)) << what;
  ASSERT_EQ(fx::Texture_Height(a), fx::Texture_Height(b)) << what;
  EXPECT_EQ(std::memcmp(record(a).pixels, record(b).pixels, size_t(fx::Texture_Width(a)) * fx::Texture_Height(a) * 4),
            0)
      << what;
}

// --- PNG, and the chunks MNG and JNG share with it ---

void chunk(File &b, const char *type, const File &data) {
  put_be32(b, static_cast<uint32_t>(data.size()));
  const size_t start = b.size();
  put(b, std::string(type, 4));
  put(b, data);
  put_be32(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(data.size() + 4))));
}

const File kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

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
  File packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf n = static_cast<uLongf>(packed.size());
  compress(packed.data(), &n, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(n);
  File b;
  chunk(b, "IHDR", ihdr);
  chunk(b, "IDAT", packed);
  chunk(b, "IEND", {});
  return b;
}

File png_file(const Picture &p) {
  File b = kPngSignature;
  put(b, png_chunks(p));
  return b;
}

// The rows of an RGB picture as PNG filters them (filter byte 0, then the
// samples), the whole picture or its seven Adam7 passes one after another.
File filtered_rows(const Picture &p, bool interlaced) {
  static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const int whole[1][4] = {{0, 0, 1, 1}};
  File rows;
  for (const auto &pass :
       interlaced ? std::vector<const int *>(std::begin(kPass), std::end(kPass)) : std::vector<const int *>{whole[0]}) {
    const int x0 = pass[0], y0 = pass[1], dx = pass[2], dy = pass[3];
    if (x0 >= p.width) continue;
    for (int y = y0; y < p.height; y += dy) {
      rows.push_back(0);
      for (int x = x0; x < p.width; x += dx) rows.insert(rows.end(), {p.at(x, y).r, p.at(x, y).g, p.at(x, y).b});
    }
  }
  return rows;
}

File zlib_stream(const File &raw) {
  File packed(compressBound(static_cast<uLong>(raw.size())));
  uLongf n = static_cast<uLongf>(packed.size());
  compress(packed.data(), &n, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(n);
  return packed;
}

// An 8-bit RGB PNG of the size given whose image data is `stream`, split
// into IDAT chunks of `idat_size` bytes.
File png_with_stream(int width, int height, bool interlaced, const File &stream, size_t idat_size) {
  File b = kPngSignature, ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, uint8_t(interlaced ? 1 : 0)});
  chunk(b, "IHDR", ihdr);
  for (size_t at = 0; at < stream.size(); at += idat_size)
    chunk(b, "IDAT", File(stream.begin() + at, stream.begin() + std::min(stream.size(), at + idat_size)));
  chunk(b, "IEND", {});
  return b;
}

// --- JPEG ---

void segment(File &b, uint8_t marker, const File &payload) {
  b.insert(b.end(), {0xff, marker});
  put_be16(b, static_cast<uint32_t>(payload.size() + 2));
  put(b, payload);
}

// Huffman codes of a table given as counts per length (1 to 16), in the
// canonical order JPEG assigns them.
std::vector<std::pair<uint32_t, int>> huffman_codes(const std::vector<int> &counts) {
  std::vector<std::pair<uint32_t, int>> codes;
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i) codes.push_back({code++, length});
    code <<= 1;
  }
  return codes;
}

// The luminance DC table of the JPEG standard (Annex K), and an AC table of
// one code, end of block.
const std::vector<int> kDcCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const std::vector<int> kAcCounts = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct BitWriter {
  File &out;
  uint32_t acc = 0;
  int n = 0;
  void put(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) {
      acc = (acc << 1) | ((code >> i) & 1);
      if (++n == 8) {
        out.push_back(uint8_t(acc));
        if (acc == 0xff) out.push_back(0);  // stuffed
        acc = 0;
        n = 0;
      }
    }
  }
  void flush() {
    while (n != 0) put(1, 1);
  }
};

File jfif() {
  File b;
  put(b, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  return b;
}

File tables() {
  File b;
  File dqt = {0x00};
  dqt.insert(dqt.end(), 64, 8);  // quantiser 8: a DC coefficient c decodes to level c + 128
  segment(b, 0xdb, dqt);
  File dht = {0x00};
  for (int c : kDcCounts) dht.push_back(uint8_t(c));
  for (int v = 0; v < 12; ++v) dht.push_back(uint8_t(v));
  dht.push_back(0x10);
  for (int c : kAcCounts) dht.push_back(uint8_t(c));
  dht.push_back(0x00);
  segment(b, 0xc4, dht);
  return b;
}

File frame(int width, int height) {
  File sof = {8};
  put_be16(sof, height);
  put_be16(sof, width);
  sof.insert(sof.end(), {1, 1, 0x11, 0});
  return sof;
}

// A baseline grey JPEG whose 8 x 8 blocks are each one flat level, with
// `segments` (whole marker segments) after its JFIF header.
File grey_jpeg(const Picture &p, const File &segments = {}) {
  File b = {0xff, 0xd8};
  segment(b, 0xe0, jfif());
  put(b, segments);
  put(b, tables());
  segment(b, 0xc0, frame(p.width, p.height));
  segment(b, 0xda, {1, 1, 0x00, 0, 63, 0});
  const auto dc = huffman_codes(kDcCounts);
  const auto ac = huffman_codes(kAcCounts);
  BitWriter bits{b};
  int previous = 0;
  for (int by = 0; by < (p.height + 7) / 8; ++by)
    for (int bx = 0; bx < (p.width + 7) / 8; ++bx) {
      const int coefficient = p.at(bx * 8, by * 8).r - 128, diff = coefficient - previous;
      previous = coefficient;
      int category = 0;
      while ((std::abs(diff) >> category) != 0) ++category;
      bits.put(dc[category].first, dc[category].second);
      if (category > 0) bits.put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << category) - 1), category);
      bits.put(ac[0].first, ac[0].second);
    }
  bits.flush();
  b.insert(b.end(), {0xff, 0xd9});
  return b;
}

// Flat grey blocks of levels 1 to 251, none of them black.
Picture blocks(int width, int height) {
  return picture(width, height, [](int x, int y) {
    const uint8_t level = static_cast<uint8_t>(1 + (x / 8 * 37 + y / 8 * 91) % 251);
    return Rgb{level, level, level};
  });
}

// A progressive grey JPEG of `scans` scans: one DC scan, then AC scans of a
// few bytes each, as a flood of empty scans is made.
File progressive_jpeg(int width, int height, int scans) {
  File b = {0xff, 0xd8};
  put(b, tables());
  segment(b, 0xc2, frame(width, height));
  segment(b, 0xda, {1, 1, 0x00, 0, 0, 0});
  b.push_back(0x00);
  for (int s = 1; s < scans; ++s) {
    segment(b, 0xda, {1, 1, 0x00, 1, 63, 0});
    b.push_back(0x00);
  }
  b.insert(b.end(), {0xff, 0xd9});
  return b;
}

// A colour JPEG as FreeImage's encoder writes it: JFIF and the picture.
File colour_jpeg() {
  FIBITMAP *dib = FreeImage_Allocate(40, 24, 24);
  for (unsigned y = 0; y < 24; ++y)
    for (unsigned x = 0; x < 40; ++x) {
      RGBQUAD c{static_cast<BYTE>(x * 6), static_cast<BYTE>(255 - y * 9), static_cast<BYTE>((x * y) & 0xff), 0};
      FreeImage_SetPixelColor(dib, x, y, &c);
    }
  FIMEMORY *memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_JPEG, dib, memory, JPEG_QUALITYGOOD);
  FreeImage_Unload(dib);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  File file(data, data + size);
  FreeImage_CloseMemory(memory);
  return file;
}

// The JPEG with `segments` put after its first segment (JFIF's APP0).
File with_segments(const File &jpeg, const File &segments) {
  const size_t after = 4 + ((size_t(jpeg[4]) << 8) | jpeg[5]);
  File b(jpeg.begin(), jpeg.begin() + after);
  put(b, segments);
  b.insert(b.end(), jpeg.begin() + after, jpeg.end());
  return b;
}

// The frame's size and components, 0 when the stream has no frame.
struct Frame {
  uint32_t width = 0, height = 0, components = 0;
};
Frame frame_of(const File &jpeg) {
  for (size_t at = 2; at + 9 < jpeg.size();) {
    if (jpeg[at] != 0xff) return {};
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xc0 || marker == 0xc1 || marker == 0xc2)
      return {uint32_t(jpeg[at + 7]) << 8 | jpeg[at + 8], uint32_t(jpeg[at + 5]) << 8 | jpeg[at + 6], jpeg[at + 9]};
    at += 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
  }
  return {};
}

// Exif (a little-endian TIFF) whose last bytes are a Fujifilm maker note,
// "FUJIFILM" then the offset of its own directory from the note's start,
// which points past the data. The decoder's Exif reader checked the offset
// against the length of the whole Exif data, not against what follows the
// note, and read on past it.
File fujifilm_exif() {
  File t = {'I', 'I', 0x2a, 0};
  put_le32(t, 8);  // IFD0
  put_le16(t, 1);
  put_le16(t, 0x8769);  // the Exif directory
  put_le16(t, 4);
  put_le32(t, 1);
  put_le32(t, 26);
  put_le32(t, 0);
  put_le16(t, 1);       // the Exif directory at 26
  put_le16(t, 0x927c);  // the maker note
  put_le16(t, 7);
  put_le32(t, 12);
  put_le32(t, 44);
  put_le32(t, 0);
  put(t, "FUJIFILM");  // at 44, the end of the data at 56
  put_le32(t, 0x30);
  return t;
}

File exif_segment(const File &tiff) {
  File app1;
  put(app1, std::string("Exif\0\0", 6));
  put(app1, tiff);
  File b;
  segment(b, 0xe1, app1);
  return b;
}

// Exif, an ICC profile, XMP and a comment: blocks that make no pixel.
File metadata_segments() {
  File b = exif_segment(fujifilm_exif());
  File icc;
  put(icc, std::string("ICC_PROFILE\0\1\1", 14));
  icc.insert(icc.end(), 128, 0x5a);
  segment(b, 0xe2, icc);
  File xmp;
  put(xmp, std::string("http://ns.adobe.com/xap/1.0/\0", 29));
  put(xmp, "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>");
  segment(b, 0xe1, xmp);
  File comment;
  put(comment, "made by hand");
  segment(b, 0xfe, comment);
  return b;
}

// --- JNG, MNG, PSD and ICO around a picture ---

const File kJngSignature = {0x8b, 'J', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const File kMngSignature = {0x8a, 'M', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// JHDR to IEND of a JNG picture of the JPEG stream (grey or colour).
File jng_chunks(const File &jpeg) {
  const Frame f = frame_of(jpeg);
  File jhdr;
  put_be32(jhdr, f.width != 0 ? f.width : 1);
  put_be32(jhdr, f.height != 0 ? f.height : 1);
  jhdr.insert(jhdr.end(), {uint8_t(f.components == 1 ? 8 : 10), 8, 8, 0, 0, 0, 0, 0});
  File b;
  chunk(b, "JHDR", jhdr);
  chunk(b, "JDAT", jpeg);
  chunk(b, "IEND", {});
  return b;
}

File jng_file(const File &jpeg) {
  File b = kJngSignature;
  put(b, jng_chunks(jpeg));
  return b;
}

// A grey JNG with an 8-bit alpha channel in IDAT chunks, zlib data of
// `alpha_rows` (each a filter byte 0 and the row's alpha samples).
File grey_alpha_jng(const File &jpeg, const File &alpha_rows) {
  const Frame f = frame_of(jpeg);
  File b = kJngSignature, jhdr;
  put_be32(jhdr, f.width);
  put_be32(jhdr, f.height);
  jhdr.insert(jhdr.end(), {12, 8, 8, 0, 8, 0, 0, 0});  // grey and alpha; alpha 8-bit, deflated
  chunk(b, "JHDR", jhdr);
  chunk(b, "JDAT", jpeg);
  const File stream = zlib_stream(alpha_rows);
  const size_t half = stream.size() / 2;  // two IDAT chunks
  chunk(b, "IDAT", File(stream.begin(), stream.begin() + half));
  chunk(b, "IDAT", File(stream.begin() + half, stream.end()));
  chunk(b, "IEND", {});
  return b;
}

File alpha_rows(int width, int height) {
  File rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < width; ++x) rows.push_back(uint8_t(255 - x - y));
  }
  return rows;
}

// An MNG of the pictures' chunk streams, one after another.
File mng_file(uint32_t width, uint32_t height, const std::vector<File> &pictures) {
  File b = kMngSignature;
  File mhdr;
  for (uint32_t v : {width, height, 1u, 0u, 0u, 0u, 1u}) put_be32(mhdr, v);
  chunk(b, "MHDR", mhdr);
  for (const File &p : pictures) put(b, p);
  chunk(b, "MEND", {});
  return b;
}

File psd_resource(uint32_t id, const File &data) {
  File b;
  put(b, "8BIM");
  put_be16(b, id);
  put_be16(b, 0);  // an empty name, padded to even
  put_be32(b, static_cast<uint32_t>(data.size()));
  put(b, data);
  if (data.size() % 2) b.push_back(0);
  return b;
}

// A JPEG thumbnail resource (1033 old style, 1036): its header, then JFIF.
File psd_thumbnail(uint32_t id, const File &jpeg) {
  const Frame f = frame_of(jpeg);
  const uint32_t w = f.width != 0 ? f.width : 1, h = f.height != 0 ? f.height : 1, row = (w * 24 + 31) / 32 * 4;
  File data;
  for (uint32_t v : {1u, w, h, row, row * h, static_cast<uint32_t>(jpeg.size())}) put_be32(data, v);
  put_be16(data, 24);
  put_be16(data, 1);
  put(data, jpeg);
  return psd_resource(id, data);
}

// An RGB PSD of the picture, raw channels, with the resources given.
File psd_file(const Picture &p, const File &resources) {
  File b;
  put(b, "8BPS");
  put_be16(b, 1);
  b.insert(b.end(), 6, 0);
  put_be16(b, 3);
  put_be32(b, p.height);
  put_be32(b, p.width);
  put_be16(b, 8);
  put_be16(b, 3);  // RGB
  put_be32(b, 0);
  put_be32(b, static_cast<uint32_t>(resources.size()));
  put(b, resources);
  put_be32(b, 0);
  put_be16(b, 0);  // raw
  for (int c = 0; c < 3; ++c)
    for (const Rgb &v : p.rgb) b.push_back(c == 0 ? v.r : c == 1 ? v.g : v.b);
  return b;
}

File ico_file(uint32_t width, uint32_t height, const File &image) {
  File b;
  put_le16(b, 0);
  put_le16(b, 1);
  put_le16(b, 1);
  b.insert(b.end(), {uint8_t(width & 0xff), uint8_t(height & 0xff), 0, 0});
  put_le16(b, 1);
  put_le16(b, 32);
  put_le32(b, static_cast<uint32_t>(image.size()));
  put_le32(b, 22);
  put(b, image);
  return b;
}

// --- GIF ---

const std::array<Rgb, 4> kGifPalette = {{{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {240, 240, 40}}};

// LZW data of colour indices, every code a literal (the table the decoder
// builds is never referred to), as data sub-blocks and their terminator.
// `end_code` false leaves the data to end without its end code.
File lzw_sub_blocks(const std::vector<uint8_t> &indices, uint32_t min_size, bool end_code = true) {
  const uint32_t clear = 1u << min_size, end = clear + 1;
  uint32_t size = min_size + 1, next = end + 1, acc = 0, n = 0;
  File data;
  auto code = [&](uint32_t c) {
    acc |= c << n;
    n += size;
    for (; n >= 8; n -= 8, acc >>= 8) data.push_back(uint8_t(acc));
  };
  code(clear);
  bool after_clear = true;
  for (uint8_t v : indices) {
    code(v);
    // The decoder adds an entry for every code but the first after a clear,
    // and widens its codes when the table reaches the next power of two.
    if (!after_clear && ++next == (1u << size) && size < 12) ++size;
    after_clear = false;
    if (next >= 4000) {
      code(clear);
      size = min_size + 1, next = end + 1, after_clear = true;
    }
  }
  if (end_code) code(end);
  if (n > 0) data.push_back(uint8_t(acc));
  File b;
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t k = std::min<size_t>(255, data.size() - at);
    b.push_back(uint8_t(k));
    b.insert(b.end(), data.begin() + at, data.begin() + at + k);
  }
  b.push_back(0);
  return b;
}

// The rows of a picture in the order an interlaced GIF stores them.
std::vector<int> interlaced_rows(int height) {
  std::vector<int> rows;
  for (const auto &[first, step] : std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}})
    for (int y = first; y < height; y += step) rows.push_back(y);
  return rows;
}

struct GifFrame {
  int width, height;
  std::function<uint8_t(int, int)> index;
  bool interlaced = false;
  size_t pixels = SIZE_MAX;  // how many of its pixels the LZW data holds
  bool end_code = true;
};

File gif_image(const GifFrame &f) {
  File b = {0x2c};
  put_le16(b, 0);
  put_le16(b, 0);
  put_le16(b, f.width);
  put_le16(b, f.height);
  b.push_back(f.interlaced ? 0x40 : 0);
  b.push_back(2);  // minimum code size
  std::vector<int> rows;
  if (f.interlaced) {
    rows = interlaced_rows(f.height);
  } else {
    for (int y = 0; y < f.height; ++y) rows.push_back(y);
  }
  std::vector<uint8_t> indices;
  for (int y : rows)
    for (int x = 0; x < f.width; ++x) indices.push_back(f.index(x, y));
  if (indices.size() > f.pixels) indices.resize(f.pixels);
  put(b, lzw_sub_blocks(indices, 2, f.end_code));
  return b;
}

File gif_header(int width, int height) {
  File b;
  put(b, "GIF89a");
  put_le16(b, width);
  put_le16(b, height);
  b.insert(b.end(), {0x81, 0, 0});  // a global table of 4 colours
  for (const Rgb &c : kGifPalette) b.insert(b.end(), {c.r, c.g, c.b});
  return b;
}

File gif_file(const GifFrame &f) {
  File b = gif_header(f.width, f.height);
  put(b, gif_image(f));
  b.push_back(0x3b);
  return b;
}

uint8_t gif_index(int x, int y) { return static_cast<uint8_t>((x + 2 * y) % 4); }

Picture gif_picture(int width, int height, const std::function<uint8_t(int, int)> &index = gif_index) {
  return picture(width, height, [&](int x, int y) { return kGifPalette[index(x, y)]; });
}

std::vector<std::string> hostile_jpegs() {
  std::vector<std::string> out;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(FX_TEST_DATA_DIR) + "/images/hostile")) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// The hostile JPEGs crashed or overran FreeImage's JPEG metadata readers on
// their own; the same streams reach those readers from JNG's JDAT chunks,
// from a JNG picture inside an MNG and from a PSD's thumbnail. In a JNG or
// MNG they load as the JPEG alone loads (or not at all, as it does not); a
// PSD shows its merged image, whatever its thumbnail holds.
TEST_F(GLTest, HostileJpegsInsideOtherImagesLoadNoWorseThanAlone) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const std::vector<std::string> jpegs = hostile_jpegs();
  ASSERT_GE(jpegs.size(), 5u);
  const Picture merged = picture(3, 2, [](int x, int y) {
    return Rgb{uint8_t(60 + x * 50), uint8_t(200 - y * 90), 7};
  });
  for (const std::string &path : jpegs) {
    const File jpeg = fxtest::read_file(path);
    const std::string name = std::filesystem::path(path).stem().string();
    const std::string plain = dir.path(name + ".jpg");
    write_file(plain, jpeg);
    const ofx_handle alone = held(fx::Texture_Load(plain.c_str()));
    const Frame f = frame_of(jpeg);
    struct Wrapped {
      std::string file;
      File bytes;
    };
    for (const Wrapped &w : {Wrapped{name + ".jng", jng_file(jpeg)},
                             Wrapped{name + ".mng", mng_file(f.width, f.height, {jng_chunks(jpeg)})}}) {
      const std::string file = dir.path(w.file);
      write_file(file, w.bytes);
      const ofx_handle t = held(fx::Texture_Load(file.c_str()));
      EXPECT_EQ(t != 0, alone != 0) << w.file;
      if (t != 0 && alone != 0) expect_same(t, alone, w.file);
    }
    for (uint32_t id : {1033u, 1036u}) {
      const std::string file = dir.path(name + "_" + std::to_string(id) + ".psd");
      write_file(file, psd_file(merged, psd_thumbnail(id, jpeg)));
      expect_texture(held(fx::Texture_Load(file.c_str())), merged, file);
    }
  }
#ifdef STREAMS_TEST_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}

// A maker note that carries its own directory offset, at the very end of a
// JPEG's Exif segment or of a PSD's Exif resource (1058): the picture loads,
// its Exif never read.
TEST_F(GLTest, MakerNotePointingPastItsDataDoesNotStopTheImageLoad) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const Picture grey = blocks(24, 16);
  const std::string jpeg = dir.path("fujifilm.jpg");
  write_file(jpeg, grey_jpeg(grey, exif_segment(fujifilm_exif())));
  expect_texture(held(fx::Texture_Load(jpeg.c_str())), grey, jpeg);
  const Picture rgb = picture(4, 3, [](int x, int y) { return Rgb{uint8_t(10 + x), uint8_t(100 + y), 250}; });
  const std::string psd = dir.path("fujifilm.psd");
  write_file(psd, psd_file(rgb, psd_resource(1058, fujifilm_exif())));
  expect_texture(held(fx::Texture_Load(psd.c_str())), rgb, psd);
#ifdef STREAMS_TEST_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}

// Each scan of a progressive JPEG is a pass over the whole picture: 110 KB
// of empty scans at 4096 x 4096 once kept the decoder busy for 44 s. The
// scans are counted on the bytes, and a flood is refused before anything is
// decoded (not even GL's largest size is asked for).
TEST_F(GLTest, ScanFloodGivesNoTextureFromItsBytesAlone) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const int limit = static_cast<int>(ofx::texture::Budget::kPasses);
  const File within = progressive_jpeg(4096, 4096, limit);
  EXPECT_TRUE(plans(ofx::texture::ImageFormat::jpeg, within));
  for (const int scans : {limit + 1, 8500}) {
    const File flood = progressive_jpeg(4096, 4096, scans);
    EXPECT_FALSE(plans(ofx::texture::ImageFormat::jpeg, flood)) << scans << " scans";
    const std::string file = dir.path("flood_" + std::to_string(scans) + ".jpg");
    write_file(file, flood);
    rec::start();
    EXPECT_EQ(fx::Texture_Load(file.c_str()), 0) << scans << " scans";
    EXPECT_EQ(rec::take(), rec::Calls{}) << scans << " scans";
  }
  // The same flood inside a JNG.
  const std::string jng = dir.path("flood.jng");
  write_file(jng, jng_file(progressive_jpeg(4096, 4096, limit + 1)));
  rec::start();
  EXPECT_EQ(fx::Texture_Load(jng.c_str()), 0);
  EXPECT_EQ(rec::take(), rec::Calls{});
}

// Valid streams inside other containers, and JPEGs dressed in every kind of
// block that makes no pixel, load with the pixels the picture has.
TEST_F(GLTest, ImagesInsideOtherStreamsLoadWithTheirPixels) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const Picture grey = blocks(40, 24);
  const File bare = grey_jpeg(grey), dressed = grey_jpeg(grey, metadata_segments());
  const Picture rgb = picture(5, 3, [](int x, int y) {
    return x == 1 && y == 0 ? Rgb{0, 0, 0} : Rgb{uint8_t(40 * x + 3), uint8_t(70 * y + 5), uint8_t(200 - 30 * x)};
  });
  const Picture other = picture(5, 3, [](int, int) { return Rgb{1, 2, 3}; });
  struct Case {
    std::string name;
    File bytes;
    const Picture &picture;
  };
  const std::vector<Case> cases = {
      {"bare.jpg", bare, grey},
      {"dressed.jpg", dressed, grey},
      {"grey.jng", jng_file(bare), grey},
      {"grey_alpha.jng", grey_alpha_jng(bare, alpha_rows(40, 24)), grey},
      {"dressed.jng", jng_file(dressed), grey},
      {"jpeg_first.mng", mng_file(40, 24, {jng_chunks(dressed), png_chunks(other)}), grey},
      {"png.ico", ico_file(5, 3, png_file(rgb)), rgb},
  };
  for (const Case &c : cases) {
    const std::string file = dir.path(c.name);
    write_file(file, c.bytes);
    expect_texture(held(fx::Texture_Load(file.c_str())), c.picture, c.name);
  }

  // A colour JPEG (chroma, colour conversion) loads dressed as FreeImage
  // decodes it bare, alone and inside a JNG.
  const File colour = colour_jpeg();
  const std::string bare_file = dir.path("colour.jpg"), dressed_file = dir.path("colour_dressed.jpg"),
                    jng_file_name = dir.path("colour_dressed.jng");
  write_file(bare_file, colour);
  write_file(dressed_file, with_segments(colour, metadata_segments()));
  write_file(jng_file_name, jng_file(with_segments(colour, metadata_segments())));
  FIBITMAP *dib = FreeImage_Load(FIF_JPEG, bare_file.c_str(), 0);
  ASSERT_NE(dib, nullptr);
  const int w = static_cast<int>(FreeImage_GetWidth(dib)), h = static_cast<int>(FreeImage_GetHeight(dib));
  const intptr_t expected = fx::Convert_Bitmap(reinterpret_cast<ofx_handle>(dib), w, h);
  FreeImage_Unload(dib);
  ASSERT_NE(expected, 0);
  for (const std::string &file : {dressed_file, jng_file_name}) {
    const ofx_handle t = held(fx::Texture_Load(file.c_str()));
    ASSERT_NE(t, 0) << file;
    ASSERT_EQ(fx::Texture_Width(t), w) << file;
    ASSERT_EQ(fx::Texture_Height(t), h) << file;
    EXPECT_EQ(std::memcmp(record(t).pixels, reinterpret_cast<const void *>(expected), size_t(w) * h * 4), 0) << file;
  }
  std::free(reinterpret_cast<void *>(expected));
}

// A GIF of several frames with comments, application data and graphic
// control blocks between them shows its first frame.
TEST_F(GLTest, GifTextureIsItsFirstFrameWhateverBlocksSurroundIt) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const GifFrame first{7, 5, gif_index}, second{7, 5, [](int, int) { return uint8_t(3); }};
  File b = gif_header(7, 5);
  b.insert(b.end(), {0x21, 0xff, 11});
  put(b, "NETSCAPE2.0");
  b.insert(b.end(), {3, 1, 0, 0, 0});
  b.insert(b.end(), {0x21, 0xfe, 5, 'h', 'e', 'l', 'l', 'o', 0});
  b.insert(b.end(), {0x21, 0xf9, 4, 0x04, 10, 0, 0, 0});  // no transparency
  put(b, gif_image(first));
  b.insert(b.end(), {0x21, 0xf9, 4, 0x04, 10, 0, 0, 0});
  put(b, gif_image(second));
  b.insert(b.end(), {0x21, 0xfe, 3, 'e', 'n', 'd', 0});
  b.push_back(0x3b);
  const std::string file = dir.path("frames.gif");
  write_file(file, b);
  expect_texture(held(fx::Texture_Load(file.c_str())), gif_picture(7, 5), file);
}

// FreeImage draws a GIF into a bitmap of index 0 and stops where the LZW
// data stops: a picture whose data ends before its last row comes back with
// rows of colour 0 the file does not hold. The reader counts the pixels the
// codes yield (a string's length is its prefix's plus one) and refuses a
// picture they do not fill, interlaced ones too.
TEST(ImageStreams, GifLzwDataMustFillThePicture) {
  const size_t all = 6 * 5;
  struct Case {
    const char *name;
    GifFrame frame;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"whole", {6, 5, gif_index}, true},
      {"one pixel short, then the end code", {6, 5, gif_index, false, all - 1}, false},
      {"a row short", {6, 5, gif_index, false, all - 6}, false},
      {"data ending without its end code", {6, 5, gif_index, false, all, false}, true},
      {"data short and ending without its end code", {6, 5, gif_index, false, all - 3, false}, false},
      {"more pixels than the picture", {6, 5, gif_index, false, all, true}, true},
      {"interlaced, 1 row", {6, 1, gif_index, true}, true},
      {"interlaced, 2 rows", {6, 2, gif_index, true}, true},
      {"interlaced, 3 rows", {6, 3, gif_index, true}, true},
      {"interlaced, 4 rows", {6, 4, gif_index, true}, true},
      {"interlaced, 4 rows, a row short", {6, 4, gif_index, true, 6 * 3}, false},
      {"interlaced, 5 rows", {6, 5, gif_index, true}, true},
      {"interlaced, 9 rows", {6, 9, gif_index, true}, true},
  };
  for (const Case &c : cases) {
    ofx::texture::Plan plan;
    EXPECT_EQ(plans(ofx::texture::ImageFormat::gif, gif_file(c.frame), plan), c.accepted) << c.name;
  }
  // Codes that refer to the table, as a real encoder writes them: FreeImage's
  // own encoder, whose pictures must all pass.
  for (const int size : {1, 7, 64, 301}) {
    FIBITMAP *dib = FreeImage_Allocate(size, size, 8);
    RGBQUAD *palette = FreeImage_GetPalette(dib);
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    for (int y = 0; y < size; ++y) {
      BYTE *line = FreeImage_GetScanLine(dib, y);
      for (int x = 0; x < size; ++x) line[x] = static_cast<BYTE>((x / 3 + y / 5) % 9 + (x * y) % 3);
    }
    FIMEMORY *memory = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_GIF, dib, memory, 0));
    FreeImage_Unload(dib);
    BYTE *data = nullptr;
    DWORD bytes = 0;
    FreeImage_AcquireMemory(memory, &data, &bytes);
    const File gif(data, data + bytes);
    FreeImage_CloseMemory(memory);
    EXPECT_TRUE(plans(ofx::texture::ImageFormat::gif, gif)) << size << " x " << size;
  }
}

// What FreeImage itself shows for a GIF whose data stops a row short (the
// missing row in colour 0), and that the library shows no such picture.
TEST_F(GLTest, GifShortOfItsRowsGivesNoTexture) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const GifFrame short_frame{6, 5, [](int, int) { return uint8_t(2); }, false, 6 * 4};
  const File gif = gif_file(short_frame);
  FIMEMORY *memory = FreeImage_OpenMemory(const_cast<BYTE *>(gif.data()), static_cast<DWORD>(gif.size()));
  FIBITMAP *dib = FreeImage_LoadFromMemory(FIF_GIF, memory, 0);
  FreeImage_CloseMemory(memory);
  ASSERT_NE(dib, nullptr);
  // Rows count from the bottom: the top four hold index 2, the last index 0.
  EXPECT_EQ(FreeImage_GetScanLine(dib, 0)[0] >> 4, 0);
  EXPECT_EQ(FreeImage_GetScanLine(dib, 4)[0] >> 4, 2);
  FreeImage_Unload(dib);
  const std::string file = dir.path("short.gif");
  write_file(file, gif);
  EXPECT_TRUE(refusal_test::refused(file));
  // Whole, and interlaced pictures of 2 and 5 rows, load with their pixels.
  for (const GifFrame &f :
       {GifFrame{6, 5, gif_index}, GifFrame{6, 2, gif_index, true}, GifFrame{6, 5, gif_index, true}}) {
    const std::string name =
        dir.path("whole_" + std::to_string(f.height) + (f.interlaced ? "_interlaced" : "") + ".gif");
    write_file(name, gif_file(f));
    expect_texture(held(fx::Texture_Load(name.c_str())), gif_picture(f.width, f.height), name);
  }
}

// The PNG check inflates the image data: the stream must give exactly the
// rows the header declares, each
// with a filter PNG defines, and end with its Adler-32 right, wherever the
// IDAT chunks split it; anything else makes libpng stop inside the picture,
// where FreeImage leaks its bitmap. Bytes after the stream's end only make
// libpng warn, and load.
TEST(ImageStreams, PngCheckInflatesExactlyTheRows) {
  // 42 KB of rows.
  const Picture p = picture(200, 70, [](int x, int y) {
    return Rgb{uint8_t(x * 7 + y), uint8_t((x * y) % 251), uint8_t(y * 3 + (x % 13) * 11)};
  });
  const File rows = filtered_rows(p, false), stream = zlib_stream(rows);
  File bad_filter = rows;
  bad_filter[rows.size() - (1 + 200 * 3)] = 5;  // the last row's filter byte
  File one_more = rows;
  one_more.push_back(0);
  File wrong_adler = stream;
  wrong_adler.back() ^= 1;
  File trailing = stream;
  trailing.insert(trailing.end(), {0, 0, 0});
  const File adam7 = filtered_rows(p, true);
  struct Case {
    const char *name;
    bool interlaced;
    File stream;
    size_t idat_size;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"whole, one IDAT", false, stream, SIZE_MAX / 2, true},
      {"IDAT chunks of one byte", false, stream, 1, true},
      {"IDAT chunks of 1000 bytes", false, stream, 1000, true},
      {"rows one byte short", false, zlib_stream(File(rows.begin(), rows.end() - 1)), 1000, false},
      {"rows and one byte more", false, zlib_stream(one_more), 1000, false},
      {"filter type 5 on the last row", false, zlib_stream(bad_filter), 1000, false},
      {"Adler-32 wrong", false, wrong_adler, 1000, false},
      {"stream without its end", false, File(stream.begin(), stream.end() - 6), 1000, false},
      {"bytes after the stream's end", false, trailing, 1000, true},
      {"interlaced", true, zlib_stream(adam7), 1000, true},
      {"interlaced, read as not interlaced", false, zlib_stream(adam7), 1000, false},
      {"interlaced, rows one byte short", true, zlib_stream(File(adam7.begin(), adam7.end() - 1)), 1000, false},
  };
  for (const Case &c : cases) {
    const File png = png_with_stream(200, 70, c.interlaced, c.stream, std::min(c.idat_size, c.stream.size()));
    EXPECT_EQ(plans(ofx::texture::ImageFormat::png, png), c.accepted) << c.name;
  }
  // A JNG's alpha rows are checked alike.
  const File jpeg = grey_jpeg(blocks(16, 8)), alpha = alpha_rows(16, 8);
  EXPECT_TRUE(plans(ofx::texture::ImageFormat::jng, grey_alpha_jng(jpeg, alpha)));
  EXPECT_FALSE(plans(ofx::texture::ImageFormat::jng, grey_alpha_jng(jpeg, File(alpha.begin(), alpha.end() - 1))));
  File bad_filter_alpha = alpha;
  bad_filter_alpha[17 * 7] = 9;  // the last row's filter byte
  EXPECT_FALSE(plans(ofx::texture::ImageFormat::jng, grey_alpha_jng(jpeg, bad_filter_alpha)));
}

// One byte of deflate data gives at most 1032 bytes (a 258-byte match in two
// bits), so a few bytes of image data cannot hold the rows of a large
// picture: the check refuses such a file before it sizes a buffer for the
// rows or inflates anything, so the process's peak memory does not move,
// while the densest stream zlib writes (all zero rows, about 1028 to 1) loads.
TEST(ImageStreams, PngCheckRefusesMoreRowsThanTheDataCanHold) {
  const File tiny = zlib_stream(File(64, 0));
  struct Case {
    const char *name;
    int width, height;
  };
  const std::vector<Case> cases = {
      {"16000 x 16000, beyond the pixel budget", 16000, 16000},
      {"4096 x 4096, rows handed on as stored blocks", 4096, 4096},
      {"8192 x 4096, rows beyond what is handed on as stored blocks", 8192, 4096},
  };
#ifndef _WIN32
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
#endif
  for (const Case &c : cases) {
    const File png = png_with_stream(c.width, c.height, false, tiny, tiny.size());
    EXPECT_LT(png.size(), 100u) << c.name;
    EXPECT_FALSE(plans(ofx::texture::ImageFormat::png, png)) << c.name;
  }
#ifndef _WIN32
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "peak resident KB grew while refusing";
#endif
  const File zeros(size_t{2048} * (1 + 2048 * 3), 0);
  const File dense = zlib_stream(zeros);
  ASSERT_GT(zeros.size(), dense.size() * 1000);
  EXPECT_TRUE(plans(ofx::texture::ImageFormat::png, png_with_stream(2048, 2048, false, dense, dense.size())));
}

// Pictures with more than 64 MiB of rows keep the file's own IDAT chunks
// and have their stream checked as it inflates: exactly the rows of every
// pass (Adam7's seven, by the PNG format's pass table; a picture
// one pixel wide leaves three of them empty) load, a byte short or over, a
// wrong Adler-32 or a block of the reserved type is refused.
TEST(ImageStreams, PngCheckOfRowsBeyondTheStoredCopy) {
  const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const struct {
    int width, height;  // 8-bit RGB
    bool interlaced, damaged_too;
  } cases[] = {{5000, 4500, false, true}, {5000, 4500, true, true}, {1, 17000000, true, false}};
  for (const auto &c : cases) {
    const std::string name =
        std::to_string(c.width) + " x " + std::to_string(c.height) + (c.interlaced ? " interlaced" : "");
    size_t rows = 0;
    if (!c.interlaced) rows = size_t(c.height) * (1 + 3 * size_t(c.width));
    for (const auto &q : kPass) {
      if (!c.interlaced) break;
      const size_t w = (c.width - q[0] + q[2] - 1) / q[2], h = (c.height - q[1] + q[3] - 1) / q[3];
      if (w > 0 && h > 0) rows += h * (1 + 3 * w);
    }
    ASSERT_GT(rows, size_t{64} << 20) << name;
    for (const long more : {0L, -1L, 1L}) {
      if (more != 0 && !c.damaged_too) continue;
      const File stream = zlib_stream(File(size_t(long(rows) + more), 0));
      const File png = png_with_stream(c.width, c.height, c.interlaced, stream, 1 << 16);
      EXPECT_EQ(plans(ofx::texture::ImageFormat::png, png), more == 0) << name << ", " << more << " bytes over";
      if (more != 0 || !c.damaged_too) continue;
      File wrong_sum = stream;  // the rows whole, their Adler-32 not
      wrong_sum.back() ^= 1;
      EXPECT_FALSE(
          plans(ofx::texture::ImageFormat::png, png_with_stream(c.width, c.height, c.interlaced, wrong_sum, 1 << 16)))
          << name << ", Adler-32 wrong";
      File bad_block = stream;  // the first block of type 3, which deflate reserves, data left after it
      bad_block[2] |= 0x06;
      EXPECT_FALSE(
          plans(ofx::texture::ImageFormat::png, png_with_stream(c.width, c.height, c.interlaced, bad_block, 1 << 16)))
          << name << ", a reserved block type";
    }
  }
}

// Streams split into many IDAT chunks, or followed by bytes after their end,
// load with their pixels, with nothing leaked; so do pictures whose rows fill
// several of the 65535-byte stored blocks the decoder is handed, the last
// one part full.
TEST_F(GLTest, PngStreamsSplitOrTrailedLoadWithTheirPixels) {
  fx::Texture_InitSystem();
  ImageDir dir;
  const Picture p = picture(61, 37, [](int x, int y) {
    return x == 3 && y == 2 ? Rgb{0, 0, 0} : Rgb{uint8_t(x * 4), uint8_t(255 - y * 6), uint8_t((x ^ y) * 3 + 1)};
  });
  // 233 rows of 904 bytes: three whole blocks and part of a fourth.
  const Picture large = picture(301, 233, [](int x, int y) {
    return Rgb{uint8_t(x * 5 + y), uint8_t((x * y) % 253), uint8_t(y * 7 + (x % 11) * 13 + 1)};
  });
  File trailing = zlib_stream(filtered_rows(p, false));
  trailing.insert(trailing.end(), {0x12, 0x34});
  struct Case {
    const char *name;
    const Picture &picture;
    bool interlaced;
    File stream;
    size_t idat_size;
  };
  const std::vector<Case> cases = {
      {"split.png", p, false, zlib_stream(filtered_rows(p, false)), 7},
      {"trailing.png", p, false, trailing, 4096},
      {"interlaced_split.png", p, true, zlib_stream(filtered_rows(p, true)), 100},
      {"blocks.png", large, false, zlib_stream(filtered_rows(large, false)), SIZE_MAX},
      {"blocks_split.png", large, false, zlib_stream(filtered_rows(large, false)), 10000},
      {"blocks_interlaced.png", large, true, zlib_stream(filtered_rows(large, true)), 65536},
  };
  for (const Case &c : cases) {
    const std::string file = dir.path(c.name);
    write_file(file, png_with_stream(c.picture.width, c.picture.height, c.interlaced, c.stream,
                                     std::min(c.idat_size, c.stream.size())));
    expect_texture(held(fx::Texture_Load(file.c_str())), c.picture, c.name);
  }
#ifdef STREAMS_TEST_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "see the leak report above";
#endif
}
