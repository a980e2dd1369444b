// Writes small valid files of the image formats FreeImage writes into a
// folder (tests/data/images/valid/), and of the read-only formats
// tests/data/images/make_images.py does not lay out (PhotoCD, PICT, JPEG with
// Exif): the two make one file of every format FreeImage reads. Each file is
// loaded back before it is kept.
//
//   cmake --build build/linux --target make_seeds
//   build/linux/bin/make_seeds tests/data/images/valid
//
// CTest's fixtures.seeds writes them again and compares them with the
// committed files.
//
// The pictures are a few pixels of a fixed colour ramp: what matters is that
// every decoder's normal path runs, for the tests and as the fuzzer's seeds.
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_bytes.h"

namespace {

using Bytes = fxtest::File;
using fxtest::put_be16;
using fxtest::put_be32;
using fxtest::put_le16;
using fxtest::put_le32;
std::string out_dir;
int failures = 0;

// The file must load back under its own name, with the expected size.
void check(const std::string &path, unsigned w, unsigned h) {
  const FREE_IMAGE_FORMAT fif = FreeImage_GetFIFFromFilename(path.c_str());
  FIBITMAP *dib = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, path.c_str(), 0);
  if (dib == nullptr || (w != 0 && (FreeImage_GetWidth(dib) != w || FreeImage_GetHeight(dib) != h))) {
    std::fprintf(stderr, "%s: does not load back as %ux%u\n", path.c_str(), w, h);
    ++failures;
  } else {
    std::printf("%-28s %ux%u\n", path.c_str() + out_dir.size() + 1, FreeImage_GetWidth(dib), FreeImage_GetHeight(dib));
  }
  if (dib != nullptr) FreeImage_Unload(dib);
}

void write_file(const char *name, const Bytes &b, unsigned w, unsigned h) {
  const std::string path = out_dir + "/" + name;
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size()) {
    std::fprintf(stderr, "%s: cannot write\n", path.c_str());
    ++failures;
  }
  if (f != nullptr) std::fclose(f);
  check(path, w, h);
}

// A w x h 24-bit picture: a ramp in red and green, blue constant, no black.
FIBITMAP *ramp24(unsigned w, unsigned h) {
  FIBITMAP *dib = FreeImage_Allocate(w, h, 24);
  for (unsigned y = 0; y < h; ++y) {
    BYTE *line = FreeImage_GetScanLine(dib, y);
    for (unsigned x = 0; x < w; ++x) {
      line[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(40 + 50 * x);
      line[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(40 + 50 * y);
      line[x * 3 + FI_RGBA_BLUE] = 200;
    }
  }
  return dib;
}

void save(const char *name, FREE_IMAGE_FORMAT fif, FIBITMAP *dib, int flags = 0) {
  const std::string path = out_dir + "/" + name;
  if (!FreeImage_Save(fif, dib, path.c_str(), flags)) {
    std::fprintf(stderr, "%s: FreeImage_Save failed\n", path.c_str());
    ++failures;
  } else {
    check(path, FreeImage_GetWidth(dib), FreeImage_GetHeight(dib));
  }
  FreeImage_Unload(dib);
}

FIBITMAP *to_type(FIBITMAP *dib, FREE_IMAGE_TYPE type) {
  FIBITMAP *out = FreeImage_ConvertToType(dib, type);
  FreeImage_Unload(dib);
  return out;
}
FIBITMAP *to_bpp(FIBITMAP *dib, int bpp) {
  FIBITMAP *out = bpp == 8    ? FreeImage_ColorQuantizeEx(dib, FIQ_WUQUANT, 16, 0, nullptr)
                  : bpp == 1  ? FreeImage_Threshold(dib, 128)
                  : bpp == 32 ? FreeImage_ConvertTo32Bits(dib)
                              : FreeImage_ConvertToGreyscale(dib);
  FreeImage_Unload(dib);
  return out;
}

// Formats FreeImage only reads.

// JPEG with Exif metadata: an APP1 segment ("Exif\0\0", a little-endian
// TIFF header, a first directory with the orientation and a pointer to an
// Exif directory holding the picture's width) after the SOI marker of the
// JPEG file saved above.
void jpeg_exif() {
  const std::string from = out_dir + "/rgb24.jpg";
  FILE *in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return;
  Bytes jpeg;
  for (int c; (c = std::fgetc(in)) != EOF;) jpeg.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  Bytes tiff = {'I', 'I', 42, 0};
  put_le32(tiff, 8);
  put_le16(tiff, 2);  // first directory: 2 entries
  put_le16(tiff, 0x0112);
  put_le16(tiff, 3);
  put_le32(tiff, 1);
  put_le16(tiff, 1);
  put_le16(tiff, 0);  // orientation
  put_le16(tiff, 0x8769);
  put_le16(tiff, 4);
  put_le32(tiff, 1);
  put_le32(tiff, 38);  // Exif directory at 38
  put_le32(tiff, 0);   // no next directory
  put_le16(tiff, 1);   // Exif directory: 1 entry
  put_le16(tiff, 0xa002);
  put_le16(tiff, 4);
  put_le32(tiff, 1);
  put_le32(tiff, 8);  // pixel width
  put_le32(tiff, 0);
  Bytes app1 = {0xff, 0xe1};
  put_be16(app1, static_cast<unsigned>(2 + 6 + tiff.size()));
  fxtest::put(app1, std::string_view("Exif\0\0", 6));
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  write_file("rgb24_exif.jpg", jpeg, 8, 8);
}

// Kodak Photo CD: an overview area, "PCD_IPI" at 0x800, and the base image
// (768 x 512, luma rows in pairs with one chroma row) at 0x30000. The format
// has no smaller picture, so this file is large (mostly zeros).
void pcd() {
  Bytes b(0x30000 + 768 * 512 * 3 / 2, 0);
  std::memcpy(&b[0x800], "PCD_IPI", 7);
  for (size_t i = 0x30000; i < b.size(); ++i) b[i] = static_cast<uint8_t>(96 + (i % 768) / 8);
  write_file("base.pcd", b, 768, 512);
}

// Apple PICT version 2: a 512-byte empty preamble, size, frame, the version
// opcodes, a header opcode, a DirectBitsRect of packed 32-bit pixels, end.
void pict() {
  const unsigned w = 4, h = 2;
  Bytes b(512, 0);
  put_be16(b, 0);  // low 16 bits of the size, unused for version 2
  put_be16(b, 0);
  put_be16(b, 0);
  put_be16(b, h);
  put_be16(b, w);  // frame: top, left, bottom, right
  put_be16(b, 0x0011);
  put_be16(b, 0x02ff);  // version 2
  put_be16(b, 0x0c00);
  put_be32(b, 0xfffe0000);
  put_be32(b, 0x00480000);
  put_be32(b, 0x00480000);
  put_be16(b, 0);
  put_be16(b, 0);
  put_be16(b, h);
  put_be16(b, w);
  put_be32(b, 0);                 // header opcode: source rect, reserved
  put_be16(b, 0x009a);            // DirectBitsRect
  put_be32(b, 0x000000ff);        // base address
  put_be16(b, 0x8000 | (w * 4));  // row bytes, pixmap flag
  put_be16(b, 0);
  put_be16(b, 0);
  put_be16(b, h);
  put_be16(b, w);  // bounds
  put_be16(b, 0);
  put_be16(b, 0);  // version, pack type 0 (default)
  put_be32(b, 0);
  put_be32(b, 0x00480000);
  put_be32(b, 0x00480000);  // pack size, resolutions
  put_be16(b, 16);
  put_be16(b, 32);
  put_be16(b, 3);
  put_be16(b, 8);  // pixel type, size, components, component size
  put_be32(b, 0);
  put_be32(b, 0);
  put_be32(b, 0);  // plane bytes, table, reserved
  put_be16(b, 0);
  put_be16(b, 0);
  put_be16(b, h);
  put_be16(b, w);  // source rect
  put_be16(b, 0);
  put_be16(b, 0);
  put_be16(b, h);
  put_be16(b, w);  // destination rect
  put_be16(b, 0);  // transfer mode
  // Rows of fewer than 8 bytes are stored unpacked.
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      b.push_back(0);
      b.push_back(static_cast<uint8_t>(40 + 50 * x));
      b.push_back(static_cast<uint8_t>(40 + 50 * y));
      b.push_back(200);
    }
  put_be16(b, 0x00ff);
  write_file("rgb32.pct", b, 0, 0);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  out_dir = argv[1];
  FreeImage_Initialise(FALSE);

  save("rgb24.bmp", FIF_BMP, ramp24(4, 2));
  save("rgb24.ico", FIF_ICO, ramp24(16, 16));  // icons are 16 x 16 or larger
  save("rgb24.jpg", FIF_JPEG, ramp24(8, 8), JPEG_QUALITYBAD | JPEG_BASELINE);
  save("rgb24.jng", FIF_JNG, ramp24(8, 8), JPEG_QUALITYBAD);
  save("mono_ascii.pbm", FIF_PBM, to_bpp(ramp24(8, 2), 1), PNM_SAVE_ASCII);
  save("mono_raw.pbm", FIF_PBMRAW, to_bpp(ramp24(8, 2), 1), PNM_SAVE_RAW);
  save("grey8_ascii.pgm", FIF_PGM, to_bpp(ramp24(4, 2), 0), PNM_SAVE_ASCII);
  save("grey8_raw.pgm", FIF_PGMRAW, to_bpp(ramp24(4, 2), 0), PNM_SAVE_RAW);
  save("rgb24_ascii.ppm", FIF_PPM, ramp24(4, 2), PNM_SAVE_ASCII);
  save("rgb24_raw.ppm", FIF_PPMRAW, ramp24(4, 2), PNM_SAVE_RAW);
  save("rgb24.png", FIF_PNG, ramp24(4, 2), PNG_Z_BEST_COMPRESSION);
  save("pal8.png", FIF_PNG, to_bpp(ramp24(4, 2), 8), PNG_Z_BEST_COMPRESSION);
  save("rgb24.tga", FIF_TARGA, ramp24(4, 2));
  save("rgba32_rle.tga", FIF_TARGA, to_bpp(ramp24(4, 2), 32), TARGA_SAVE_RLE);
  save("rgb24.tif", FIF_TIFF, ramp24(4, 2), TIFF_LZW);
  save("mono.wbmp", FIF_WBMP, to_bpp(ramp24(8, 2), 1));
  save("rgb24.psd", FIF_PSD, ramp24(4, 2));
  save("pal8.xpm", FIF_XPM, to_bpp(ramp24(4, 2), 8));
  save("pal8.gif", FIF_GIF, to_bpp(ramp24(4, 2), 8));
  save("rgbf.hdr", FIF_HDR, to_type(ramp24(4, 2), FIT_RGBF));
  save("rgbf.exr", FIF_EXR, to_type(ramp24(4, 2), FIT_RGBF), EXR_NONE);
  // The JPEG 2000 encoder's default 6 resolution levels need 32 x 32.
  save("rgb24.j2k", FIF_J2K, ramp24(32, 32), 100);
  save("rgb24.jp2", FIF_JP2, ramp24(32, 32), 100);
  save("rgbf.pfm", FIF_PFM, to_type(ramp24(4, 2), FIT_RGBF));
  save("rgb24.webp", FIF_WEBP, ramp24(4, 2), WEBP_LOSSLESS);
  // No JPEG XR file: Debian's FreeImage fails to write one ("Invalid
  // instruction"), and the format's container is too involved to lay out by
  // hand. No camera raw file either: LibRaw recognises cameras by maker and
  // model data that no small file carries.

  jpeg_exif();
  pcd();
  pict();

  FreeImage_DeInitialise();
  if (failures != 0) std::fprintf(stderr, "make_seeds: %d files failed\n", failures);
  return failures == 0 ? 0 : 1;
}
