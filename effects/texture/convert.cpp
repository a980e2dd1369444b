// Pixel conversion straight from FreeImage's scanlines. Asking FreeImage for
// each pixel's colour costs several calls per pixel and fails outright for
// palettised and greyscale images, so 24- and 32-bit bitmaps are read row by
// row, other standard bitmaps are first converted to 32 bits, and the
// non-standard types (16-bit and floating-point samples) to 24 bits by fixed
// rules of their own.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "texture/image.h"

namespace ofx::texture {
namespace {

// Sample rules of the non-standard pixel types, each fixed whatever the
// picture holds (FreeImage's own conversion of greys and floats stretches the
// picture's darkest and lightest values to 0 and 255, so a picture's colours
// would depend on its other pixels):
// - unsigned 16 bits: the top 8 bits (v >> 8), as FreeImage takes them from
//   16-bit RGB;
// - signed integers: negative values are 0, then the top 8 bits of the
//   positive range (v >> 7 for 16 bits, v >> 23 for 32); unsigned 32 bits
//   v >> 24;
// - floating point: clamped to [0, 1] (not-a-number is 0), times 255,
//   rounded to the nearest integer, halves up.
inline BYTE sample(uint16_t v) { return static_cast<BYTE>(v >> 8); }
inline BYTE sample(int16_t v) { return v < 0 ? 0 : static_cast<BYTE>(v >> 7); }
inline BYTE sample(uint32_t v) { return static_cast<BYTE>(v >> 24); }
inline BYTE sample(int32_t v) { return v < 0 ? 0 : static_cast<BYTE>(v >> 23); }
inline BYTE sample(double v) {
  if (!(v > 0)) return 0;  // NaN as well
  if (v >= 1) return 255;
  return static_cast<BYTE>(v * 255 + 0.5);
}
inline BYTE sample(float v) { return sample(static_cast<double>(v)); }

// One 24-bit row from a row of `channels` samples of type T a pixel (1 for
// greys, which are replicated; 3 or 4 for colours, alpha left out: the
// colour key gives alpha).
template <typename T>
void standard_row(BYTE *out, const BYTE *line, uint32_t width, unsigned channels) {
  const T *p = reinterpret_cast<const T *>(line);
  for (uint32_t x = 0; x < width; ++x, p += channels, out += 3) {
    const BYTE r = sample(p[0]);
    out[FI_RGBA_RED] = r;
    out[FI_RGBA_GREEN] = channels == 1 ? r : sample(p[1]);
    out[FI_RGBA_BLUE] = channels == 1 ? r : sample(p[2]);
  }
}

// A 24-bit copy of a bitmap of a non-standard type by the rules above, null
// for types that hold no colours (complex numbers) or when allocation fails.
Bitmap standard_copy(FIBITMAP *bitmap) {
  struct Rule {
    FREE_IMAGE_TYPE type;
    void (*row)(BYTE *, const BYTE *, uint32_t, unsigned);
    unsigned channels;
  };
  static constexpr Rule kRules[] = {
      {FIT_UINT16, standard_row<uint16_t>, 1}, {FIT_INT16, standard_row<int16_t>, 1},
      {FIT_UINT32, standard_row<uint32_t>, 1}, {FIT_INT32, standard_row<int32_t>, 1},
      {FIT_FLOAT, standard_row<float>, 1},     {FIT_DOUBLE, standard_row<double>, 1},
      {FIT_RGB16, standard_row<uint16_t>, 3},  {FIT_RGBA16, standard_row<uint16_t>, 4},
      {FIT_RGBF, standard_row<float>, 3},      {FIT_RGBAF, standard_row<float>, 4},
  };
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(bitmap);
  const Rule *rule = nullptr;
  for (const Rule &r : kRules)
    if (r.type == type) rule = &r;
  if (rule == nullptr) return nullptr;
  const uint32_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
  Bitmap out(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 24, FI_RGBA_RED_MASK,
                                FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (out == nullptr || FreeImage_GetBits(bitmap) == nullptr) return nullptr;
  for (uint32_t y = 0; y < height; ++y)
    rule->row(FreeImage_GetScanLine(out.get(), static_cast<int>(y)), FreeImage_GetScanLine(bitmap, static_cast<int>(y)),
              width, rule->channels);
  return out;
}

// A copy of a bitmap whose scanlines cannot be read as they are, null when
// none can be made. Held so that nothing leaks should a conversion throw.
Bitmap readable_copy(FIBITMAP *bitmap) {
  if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) return standard_copy(bitmap);
  return Bitmap(FreeImage_ConvertTo32Bits(bitmap));
}

bool readable_as_is(FIBITMAP *bitmap) {
  const unsigned bpp = FreeImage_GetBPP(bitmap);
  return FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bpp == 24 || bpp == 32);
}

}  // namespace

uint8_t *convert_bitmap(FIBITMAP *bitmap, uint32_t width, uint32_t height) {
  return convert_bitmap(bitmap, width, height, rows::choose());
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
