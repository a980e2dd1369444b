// BMP: a 14-byte file header (the offset of the pixels), an info header
// whose first four bytes give its size, a palette, then the rows, bottom up
// unless the height is negative, each padded to four bytes.
#include <cstdlib>

#include "texture/formats/readers.h"

namespace ofx::texture {

bool read_bmp(const Bytes &f, Plan &plan) {
  if (f.size < 26 || f.u8(0) != 'B' || f.u8(1) != 'M') return false;
  const uint64_t pixels = f.le32(10), info = f.le32(14);
  uint64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (info == 12) {  // OS/2 1.x: 16-bit sizes
    width = f.le16(18), height = f.le16(20), bits = f.le16(24);
  } else if (info >= 40 && info <= 124) {
    const int32_t w = static_cast<int32_t>(f.le32(18)), h = static_cast<int32_t>(f.le32(22));
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    width = static_cast<uint64_t>(w), height = static_cast<uint64_t>(std::abs(h));
    bits = f.le16(28), compression = f.le32(30);
  } else {
    return false;
  }
  if (!f.holds(14, info) || beyond_budget(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = bits;
  const uint64_t row = (width * bits + 31) / 32 * 4;
  switch (compression) {
    case 0:  // rows as they are
    case 3:  // 16 or 32 bits under colour masks
      return f.holds(pixels, row * height);
    case 1:  // RLE8
    case 2:  // RLE4
      return pixels < f.size;
    default: return false;
  }
}

}  // namespace ofx::texture
