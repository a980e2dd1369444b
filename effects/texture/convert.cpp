// Pixel conversion straight from FreeImage's scanlines. Asking FreeImage for
// each pixel's colour costs several calls per pixel and fails outright for
// palettised and greyscale images, so 24- and 32-bit bitmaps are read row by
// row and every other kind is first converted to 32 bits.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "texture/image.h"

namespace ofx::texture {
namespace {

struct UnloadBitmap {
  void operator()(FIBITMAP *b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, UnloadBitmap>;

// A 32-bit copy of a bitmap whose scanlines cannot be read as they are, null
// when FreeImage cannot make one. Held so that nothing leaks should a
// conversion throw.
Bitmap readable_copy(FIBITMAP *bitmap) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  // 16-bit greyscale, float and the other non-standard types go through an
  // 8-bit or 24/32-bit standard bitmap first.
  const Bitmap standard(type == FIT_BITMAP ? nullptr : FreeImage_ConvertToStandardType(bitmap, TRUE));
  return Bitmap(FreeImage_ConvertTo32Bits(standard != nullptr ? standard.get() : bitmap));
}

bool readable_as_is(FIBITMAP *bitmap) {
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  return FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bpp == 24 || bpp == 32);
}

}  // namespace

uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height) {
  return convert_bitmap(bitmap, width, height, rows::best());
}

uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height, RowConversion convert_row) {
  if (bitmap == nullptr || width == 0 || height == 0) return nullptr;
  if (width > SIZE_MAX / 4 / (uint64_t{height} + 1)) return nullptr;
  const size_t row_bytes = static_cast<size_t>(width) * 4;

  Bitmap copy(readable_as_is(bitmap) ? nullptr : readable_copy(bitmap));
  FIBITMAP *src = copy != nullptr ? copy.get() : bitmap;
  if (copy == nullptr && !readable_as_is(bitmap)) return nullptr;
  // One zeroed row more than the picture: gluBuild2DMipmaps, given these
  // pixels, reads a pixel past their end when it shrinks the height to a
  // power of two (4 x 6, 2 x 3, ...).
  auto *out = static_cast<uint8_t *>(std::malloc(row_bytes * (height + size_t{1})));
  if (out == nullptr) return nullptr;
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
    convert_row(row + static_cast<size_t>(skip) * 4, FreeImage_GetScanLine(src, static_cast<int>(line)), width - skip,
                step);
  }
  return out;
}

}  // namespace ofx::texture
