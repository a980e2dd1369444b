// Pixel conversion straight from FreeImage's scanlines. Asking FreeImage for
// each pixel's colour costs several calls per pixel and fails outright for
// palettised and greyscale images, so 24- and 32-bit bitmaps are read row by
// row and every other kind is first converted to 32 bits.
#include <cstdlib>
#include <cstring>

#include "texture/image.h"

namespace ofx::texture {
namespace {

// One output row from one scanline: source pixels run right to left, `step`
// bytes apart, in FreeImage's byte order.
void convert_row(uint8_t *out, const BYTE *last, uint32_t count, unsigned step) {
  const BYTE *p = last;
  for (uint32_t x = 0; x < count; ++x, p -= step, out += 4) {
    const uint8_t r = p[FI_RGBA_RED], g = p[FI_RGBA_GREEN], b = p[FI_RGBA_BLUE];
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = (r | g | b) != 0 ? 255 : 0;  // black is the transparent colour key
  }
}

// The bitmap itself when its scanlines can be read as they are, otherwise a
// 32-bit copy that the caller unloads (null when FreeImage cannot make one).
FIBITMAP *readable(FIBITMAP *bitmap, FIBITMAP *&copy) {
  copy = nullptr;
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  if (type == FIT_BITMAP && (bpp == 24 || bpp == 32)) return bitmap;
  // 16-bit greyscale, float and the other non-standard types go through an
  // 8-bit or 24/32-bit standard bitmap first.
  FIBITMAP *standard = type == FIT_BITMAP ? nullptr : FreeImage_ConvertToStandardType(bitmap, TRUE);
  copy = FreeImage_ConvertTo32Bits(standard != nullptr ? standard : bitmap);
  if (standard != nullptr) FreeImage_Unload(standard);
  return copy;
}

}  // namespace

uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height) {
  if (bitmap == nullptr || width == 0 || height == 0) return nullptr;
  if (width > SIZE_MAX / 4 / (uint64_t{height} + 1)) return nullptr;
  const size_t row_bytes = static_cast<size_t>(width) * 4;

  FIBITMAP *copy = nullptr;
  FIBITMAP *src = readable(bitmap, copy);
  if (src == nullptr) return nullptr;
  // One zeroed row more than the picture: gluBuild2DMipmaps, given these
  // pixels, reads a pixel past their end when it shrinks the height to a
  // power of two (4 x 6, 2 x 3, ...).
  auto *out = static_cast<uint8_t *>(std::malloc(row_bytes * (height + size_t{1})));
  if (out != nullptr) {
    std::memset(out + row_bytes * height, 0, row_bytes);
    const uint32_t bw = FreeImage_GetWidth(src), bh = FreeImage_GetHeight(src);
    const unsigned step = FreeImage_GetBPP(src) / 8;
    // Output columns x < skip map to source columns beyond the bitmap.
    const uint32_t skip = width > bw ? width - bw : 0;
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t *row = out + y * row_bytes;
      const uint32_t line = height - 1 - y;
      if (line >= bh) {
        std::memset(row, 0, row_bytes);
        continue;
      }
      std::memset(row, 0, static_cast<size_t>(skip) * 4);
      const BYTE *last = FreeImage_GetScanLine(src, static_cast<int>(line)) +
                         static_cast<size_t>(width - 1 - skip) * step;
      convert_row(row + static_cast<size_t>(skip) * 4, last, width - skip, step);
    }
  }
  if (copy != nullptr) FreeImage_Unload(copy);
  return out;
}

}  // namespace ofx::texture
