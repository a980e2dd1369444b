// Writes one small valid file of every image format FreeImage reads into a
// folder (tests/data/images/valid/): FreeImage_Save makes the formats it can
// write, and the read-only ones are laid out byte by byte from the formats'
// published descriptions. Each file is loaded back before it is kept.
//
//   g++ -O1 -o make_seeds fuzz/images/make_seeds.cpp -lfreeimage
//   ./make_seeds tests/data/images/valid
//
// The pictures are a few pixels of a fixed colour ramp: what matters is that
// every decoder's normal path runs, for the tests and as the fuzzer's seeds.
#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
std::string out_dir;
int failures = 0;

void le16(Bytes &b, unsigned v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}
void le32(Bytes &b, uint32_t v) {
  le16(b, v & 0xffff);
  le16(b, v >> 16);
}
void be16(Bytes &b, unsigned v) {
  b.push_back((v >> 8) & 255);
  b.push_back(v & 255);
}
void be32(Bytes &b, uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xffff);
}
void text(Bytes &b, const char *s) { b.insert(b.end(), s, s + std::strlen(s)); }
void zeros(Bytes &b, size_t n) { b.insert(b.end(), n, 0); }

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

// Chunks of a PNG file after its signature, for the MNG file below.
Bytes png_chunks(unsigned w, unsigned h) {
  FIBITMAP *dib = ramp24(w, h);
  FIMEMORY *mem = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(FIF_PNG, dib, mem, PNG_Z_BEST_COMPRESSION);
  BYTE *data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(mem, &data, &size);
  Bytes chunks(data + 8, data + size);
  FreeImage_CloseMemory(mem);
  FreeImage_Unload(dib);
  // Only IHDR, IDAT and IEND: FreeImage may add others that MNG does not need.
  Bytes kept;
  for (size_t at = 0; at + 12 <= chunks.size();) {
    const uint32_t len = (uint32_t{chunks[at]} << 24) | (chunks[at + 1] << 16) | (chunks[at + 2] << 8) | chunks[at + 3];
    const std::string type(chunks.begin() + at + 4, chunks.begin() + at + 8);
    if (type == "IHDR" || type == "IDAT" || type == "IEND")
      kept.insert(kept.end(), chunks.begin() + at, chunks.begin() + at + 12 + len);
    at += 12 + len;
  }
  return kept;
}

uint32_t crc32(const uint8_t *p, size_t n) {
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
  }
  return ~c;
}
void png_chunk(Bytes &b, const char *type, const Bytes &data) {
  be32(b, static_cast<uint32_t>(data.size()));
  Bytes typed;
  text(typed, type);
  typed.insert(typed.end(), data.begin(), data.end());
  b.insert(b.end(), typed.begin(), typed.end());
  be32(b, crc32(typed.data(), typed.size()));
}

// Formats FreeImage only reads.

// MNG: signature, MHDR, one embedded PNG, MEND.
void mng() {
  Bytes b = {0x8a, 'M', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  Bytes mhdr;
  be32(mhdr, 4);
  be32(mhdr, 2);  // frame width, height
  be32(mhdr, 1);
  be32(mhdr, 1);
  be32(mhdr, 1);
  be32(mhdr, 0);
  be32(mhdr, 0);  // ticks, layers, frames, play time, profile
  png_chunk(b, "MHDR", mhdr);
  const Bytes png = png_chunks(4, 2);
  b.insert(b.end(), png.begin(), png.end());
  png_chunk(b, "MEND", {});
  write_file("rgb24.mng", b, 4, 2);
}

// Commodore 64 Koala Painter: load address 0x6000, 8000 bytes of bitmap, 1000
// of screen colours, 1000 of colour RAM, the background colour. The format
// has one fixed size (160 x 200 double-width pixels).
void koala() {
  Bytes b;
  le16(b, 0x6000);
  for (int i = 0; i < 8000; ++i) b.push_back(static_cast<uint8_t>(0x1b * (i % 7)));
  for (int i = 0; i < 1000; ++i) b.push_back(static_cast<uint8_t>(0x12 + i % 13));
  for (int i = 0; i < 1000; ++i) b.push_back(static_cast<uint8_t>(3 + i % 5));
  b.push_back(6);
  write_file("c64.koa", b, 320, 200);
}

// IFF ILBM: FORM, BMHD, CMAP, BODY of 2 uncompressed bit planes.
void iff(const char *name) {
  const unsigned w = 16, h = 2, planes = 2;
  Bytes body;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned p = 0; p < planes; ++p) {
      body.push_back(static_cast<uint8_t>(0xf0 >> (y + p)));
      body.push_back(0x3c);
    }
  Bytes bmhd;
  be16(bmhd, w);
  be16(bmhd, h);
  be16(bmhd, 0);
  be16(bmhd, 0);
  bmhd.push_back(planes);
  bmhd.push_back(0);
  bmhd.push_back(0);
  bmhd.push_back(0);  // masking, compression, pad
  be16(bmhd, 0);
  bmhd.push_back(10);
  bmhd.push_back(11);
  be16(bmhd, w);
  be16(bmhd, h);
  const Bytes cmap = {20, 30, 40, 200, 60, 60, 60, 200, 60, 90, 90, 250};
  Bytes form;
  text(form, "ILBM");
  text(form, "BMHD");
  be32(form, static_cast<uint32_t>(bmhd.size()));
  form.insert(form.end(), bmhd.begin(), bmhd.end());
  text(form, "CMAP");
  be32(form, static_cast<uint32_t>(cmap.size()));
  form.insert(form.end(), cmap.begin(), cmap.end());
  text(form, "BODY");
  be32(form, static_cast<uint32_t>(body.size()));
  form.insert(form.end(), body.begin(), body.end());
  Bytes b;
  text(b, "FORM");
  be32(b, static_cast<uint32_t>(form.size()));
  b.insert(b.end(), form.begin(), form.end());
  write_file(name, b, w, h);
}

// ZSoft PCX version 5: 128-byte header, 3 planes of 8 bits, RLE rows.
void pcx() {
  const unsigned w = 4, h = 2, bpl = 4;  // bytes per plane line, even
  Bytes b = {10, 5, 1, 8};
  le16(b, 0);
  le16(b, 0);
  le16(b, w - 1);
  le16(b, h - 1);
  le16(b, 72);
  le16(b, 72);
  zeros(b, 48);  // EGA palette
  b.push_back(0);
  b.push_back(3);
  le16(b, bpl);
  le16(b, 1);
  le16(b, 0);
  le16(b, 0);
  zeros(b, 54);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned p = 0; p < 3; ++p) {
      b.push_back(0xc0 | 2);
      b.push_back(static_cast<uint8_t>(60 + 40 * p + y));  // a run of 2
      b.push_back(0xc1);
      b.push_back(0xd0);                          // a run of 1 (byte >= 0xc0)
      b.push_back(static_cast<uint8_t>(90 + p));  // a literal
    }
  write_file("rgb24.pcx", b, w, h);
}

// Sun raster: 32-byte big-endian header, 24-bit rows padded to 16 bits.
void ras() {
  const unsigned w = 3, h = 2;
  Bytes b;
  be32(b, 0x59a66a95);
  be32(b, w);
  be32(b, h);
  be32(b, 24);
  be32(b, h * 10);
  be32(b, 1);
  be32(b, 0);
  be32(b, 0);
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) {
      b.push_back(200);
      b.push_back(static_cast<uint8_t>(40 + 50 * y));
      b.push_back(static_cast<uint8_t>(40 + 50 * x));
    }
    b.push_back(0);
  }
  write_file("rgb24.ras", b, w, h);
}

// Dr. Halo CUT: width, height, reserved word, then per line its byte count
// and RLE packets (a run: 0x80|n and a byte; literals: n and n bytes) ended
// by a 0. Greyscale, as there is no palette file.
void cut() {
  const unsigned w = 4, h = 2;
  Bytes b;
  le16(b, w);
  le16(b, h);
  le16(b, 0);
  for (unsigned y = 0; y < h; ++y) {
    le16(b, 6);
    b.push_back(0x82);
    b.push_back(static_cast<uint8_t>(50 + y));
    b.push_back(2);
    b.push_back(120);
    b.push_back(180);
    b.push_back(0);
  }
  write_file("grey8.cut", b, w, h);
}

// X bitmap: C source with width, height and the bits, least significant first.
void xbm() {
  Bytes b;
  text(b, "#define seed_width 8\n#define seed_height 3\nstatic char seed_bits[] = {\n   0x81, 0x5a, 0x3c};\n");
  write_file("mono.xbm", b, 8, 3);
}

// DirectDraw surface: "DDS ", a 124-byte header, then the pixels.
void dds_header(Bytes &b, unsigned w, unsigned h, uint32_t pf_flags, const char *fourcc, unsigned bits, uint32_t r,
                uint32_t g, uint32_t bl, uint32_t a, uint32_t pitch_or_size) {
  text(b, "DDS ");
  le32(b, 124);
  le32(b, 0x1 | 0x2 | 0x4 | 0x1000 | (fourcc ? 0x80000 : 0x8));  // caps, height, width, pixel format, pitch/linear size
  le32(b, h);
  le32(b, w);
  le32(b, pitch_or_size);
  le32(b, 0);
  le32(b, 1);
  zeros(b, 44);
  le32(b, 32);
  le32(b, pf_flags);
  if (fourcc) text(b, fourcc);
  else le32(b, 0);
  le32(b, bits);
  le32(b, r);
  le32(b, g);
  le32(b, bl);
  le32(b, a);
  le32(b, 0x1000);
  zeros(b, 16);
}
void dds() {
  Bytes b;
  dds_header(b, 2, 2, 0x40 | 0x1, nullptr, 32, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, 8);
  for (int i = 0; i < 4; ++i) {
    b.push_back(200);
    b.push_back(static_cast<uint8_t>(40 + 60 * i));
    b.push_back(90);
    b.push_back(255);
  }
  write_file("rgba32.dds", b, 2, 2);
  // One 4x4 DXT1 block: two 5:6:5 end colours and 2-bit indices.
  Bytes c;
  dds_header(c, 4, 4, 0x4, "DXT1", 0, 0, 0, 0, 0, 8);
  le16(c, 0xf800);
  le16(c, 0x07e0);
  le32(c, 0x1b1b1b1b);
  write_file("dxt1.dds", c, 4, 4);
}

// SGI image: 512-byte big-endian header, then the channels' rows bottom up.
void sgi(bool rle) {
  const unsigned w = 3, h = 2, z = 3;
  Bytes b;
  be16(b, 474);
  b.push_back(rle ? 1 : 0);
  b.push_back(1);
  be16(b, 3);
  be16(b, w);
  be16(b, h);
  be16(b, z);
  be32(b, 0);
  be32(b, 255);
  be32(b, 0);
  const char name[80] = "seed";
  b.insert(b.end(), name, name + 80);
  be32(b, 0);
  zeros(b, 404);
  auto value = [&](unsigned x, unsigned y, unsigned c) {
    return static_cast<uint8_t>(c == 2 ? 200 : 40 + 50 * (c == 0 ? x : y));
  };
  if (!rle) {
    for (unsigned c = 0; c < z; ++c)
      for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) b.push_back(value(x, y, c));
    write_file("rgb24.sgi", b, w, h);
    return;
  }
  // Offset and length tables, then each row as one literal packet and a 0.
  const unsigned rows = h * z, table = 512 + rows * 8, row_len = w + 2;
  for (unsigned i = 0; i < rows; ++i) be32(b, table + i * row_len);
  for (unsigned i = 0; i < rows; ++i) be32(b, row_len);
  for (unsigned c = 0; c < z; ++c)
    for (unsigned y = 0; y < h; ++y) {
      b.push_back(0x80 | w);
      for (unsigned x = 0; x < w; ++x) b.push_back(value(x, y, c));
      b.push_back(0);
    }
  write_file("rgb24_rle.rgb", b, w, h);
}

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
  le32(tiff, 8);
  le16(tiff, 2);  // first directory: 2 entries
  le16(tiff, 0x0112);
  le16(tiff, 3);
  le32(tiff, 1);
  le16(tiff, 1);
  le16(tiff, 0);  // orientation
  le16(tiff, 0x8769);
  le16(tiff, 4);
  le32(tiff, 1);
  le32(tiff, 38);  // Exif directory at 38
  le32(tiff, 0);   // no next directory
  le16(tiff, 1);   // Exif directory: 1 entry
  le16(tiff, 0xa002);
  le16(tiff, 4);
  le32(tiff, 1);
  le32(tiff, 8);  // pixel width
  le32(tiff, 0);
  Bytes app1 = {0xff, 0xe1};
  be16(app1, static_cast<unsigned>(2 + 6 + tiff.size()));
  text(app1, "Exif");
  app1.push_back(0);
  app1.push_back(0);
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
  be16(b, 0);  // low 16 bits of the size, unused for version 2
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);  // frame: top, left, bottom, right
  be16(b, 0x0011);
  be16(b, 0x02ff);  // version 2
  be16(b, 0x0c00);
  be32(b, 0xfffe0000);
  be32(b, 0x00480000);
  be32(b, 0x00480000);
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);
  be32(b, 0);                 // header opcode: source rect, reserved
  be16(b, 0x009a);            // DirectBitsRect
  be32(b, 0x000000ff);        // base address
  be16(b, 0x8000 | (w * 4));  // row bytes, pixmap flag
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);  // bounds
  be16(b, 0);
  be16(b, 0);  // version, pack type 0 (default)
  be32(b, 0);
  be32(b, 0x00480000);
  be32(b, 0x00480000);  // pack size, resolutions
  be16(b, 16);
  be16(b, 32);
  be16(b, 3);
  be16(b, 8);  // pixel type, size, components, component size
  be32(b, 0);
  be32(b, 0);
  be32(b, 0);  // plane bytes, table, reserved
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);  // source rect
  be16(b, 0);
  be16(b, 0);
  be16(b, h);
  be16(b, w);  // destination rect
  be16(b, 0);  // transfer mode
  // Rows of fewer than 8 bytes are stored unpacked.
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      b.push_back(0);
      b.push_back(static_cast<uint8_t>(40 + 50 * x));
      b.push_back(static_cast<uint8_t>(40 + 50 * y));
      b.push_back(200);
    }
  be16(b, 0x00ff);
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
  mng();
  koala();
  iff("ilbm.iff");
  iff("ilbm.lbm");
  pcx();
  ras();
  cut();
  xbm();
  dds();
  sgi(false);
  sgi(true);
  pcd();
  pict();

  FreeImage_DeInitialise();
  if (failures != 0) std::fprintf(stderr, "make_seeds: %d files failed\n", failures);
  return failures == 0 ? 0 : 1;
}
