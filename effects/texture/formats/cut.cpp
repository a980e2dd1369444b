// Dr. Halo CUT: width, height, a reserved word, then per line a byte count
// and run-length packets ended by a 0. The decoder steps to the next row at
// each 0 without counting rows, so more line ends than the height write
// below the picture: the packets are walked as it walks them.
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

bool read_cut(const Bytes &f, Plan &plan) {
  if (f.size < 6) return refuse("header cut short", 0);
  const uint64_t width = f.le16(0), height = f.le16(2), pixels = width * height;
  if (width == 0 || height == 0) return refuse("size", 0);  // the decoder gives no picture
  // The decoder reads the first line's byte count as part of its header.
  uint64_t at = 8, row = 0, x = 0, seen = 0;
  while (seen < pixels) {
    if (!f.holds(at, 1)) return refuse("rows short of the picture", at);
    uint32_t count = f.u8(at++);
    if (count == 0) {
      if (++row >= height) return refuse("rows past the height", at - 1);
      x = 0;
      at += 2;
      continue;
    }
    const bool run = (count & 0x80) != 0;
    count &= 0x7f;
    if (x + count > width) return refuse("packet past the row", at - 1);
    const uint64_t bytes = run ? 1 : count;
    if (!f.holds(at, bytes)) return refuse("packet cut short", at);
    at += bytes;
    x += count;
    seen += count;
  }
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 8;
  return true;
}

}  // namespace ofx::texture
