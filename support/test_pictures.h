// The test picture and the bit depths FreeImage holds it in, shared by the
// image-input tests and the call harness's input files.
#pragma once

#include <FreeImage.h>

namespace fxtest {

// A w x h 24-bit picture with every channel varying, some pure black pixels
// (the colour key) and some near-black ones.
inline FIBITMAP *test_picture(int w, int h) {
  FIBITMAP *dib = FreeImage_Allocate(w, h, 24);
  if (dib == nullptr) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int k = x * 7 + y * 13;
      RGBQUAD c{static_cast<BYTE>((x ^ y) * 40), static_cast<BYTE>(255 - k * 3), static_cast<BYTE>(k * 5), 0};
      if (k % 5 == 0) c = RGBQUAD{0, 0, 0, 0};
      if (k % 7 == 1) c = RGBQUAD{0, 0, 1, 0};
      FreeImage_SetPixelColor(dib, x, y, &c);
    }
  return dib;
}

// A layout FreeImage returns pictures in, and the conversion that makes it
// from a 24-bit picture. `tag` names files.
struct Depth {
  const char *tag;
  const char *name;
  FIBITMAP *(*make)(FIBITMAP *);
};

inline constexpr Depth kDepths[] = {
    {"1bpp", "1-bit", [](FIBITMAP *d) { return FreeImage_Threshold(d, 100); }},
    {"4bpp", "4-bit palette", [](FIBITMAP *d) { return FreeImage_ConvertTo4Bits(d); }},
    {"8bpp", "8-bit palette", [](FIBITMAP *d) { return FreeImage_ColorQuantize(d, FIQ_WUQUANT); }},
    {"grey8", "8-bit grey", [](FIBITMAP *d) { return FreeImage_ConvertToGreyscale(d); }},
    {"16bpp555", "16-bit 555", [](FIBITMAP *d) { return FreeImage_ConvertTo16Bits555(d); }},
    {"16bpp565", "16-bit 565", [](FIBITMAP *d) { return FreeImage_ConvertTo16Bits565(d); }},
    {"24bpp", "24-bit", [](FIBITMAP *d) { return FreeImage_Clone(d); }},
    {"32bpp", "32-bit", [](FIBITMAP *d) { return FreeImage_ConvertTo32Bits(d); }},
    {"grey16", "16-bit grey", [](FIBITMAP *d) { return FreeImage_ConvertToUINT16(d); }},
    {"rgb48", "48-bit", [](FIBITMAP *d) { return FreeImage_ConvertToRGB16(d); }},
    {"rgba64", "64-bit", [](FIBITMAP *d) { return FreeImage_ConvertToRGBA16(d); }},
};

}  // namespace fxtest
