// Sun raster: a 32-byte big-endian header (magic, width, height, depth,
// length, type, colour map type and length), the map, then rows padded to
// 16 bits, raw or run-length. The decoder hands the 32-bit sizes to an
// allocator that takes their absolute value as ints while its row loops use
// them unsigned, so sizes past 31 bits write outside the picture; a
// run-length stream that ends early leaves rows the file does not hold.
#include "texture/formats/readers.h"
#include "texture/formats/text.h"

namespace ofx::texture {

bool read_ras(const Bytes &f, Plan &plan) {
  if (f.size < 32 || f.be32(0) != 0x59a66a95) return false;
  const uint64_t width = f.be32(4), height = f.be32(8), depth = f.be32(12);
  const uint32_t type = f.be32(20), map_type = f.be32(24), map_length = f.be32(28);
  if (width > kLargestSide || height > kLargestSide || beyond_budget(width, height)) return false;
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return false;
  if (type > 3) return false;  // old, standard, run-length, RGB
  // A colour map only for palette pictures (the decoder writes it into the
  // palette a 24- or 32-bit picture does not have), and shorter than a full
  // one of that depth (the decoder refuses those).
  if (map_type > 1 || (map_type == 0 && map_length != 0)) return false;
  if (map_type == 1 && (depth > 8 || map_length % 3 != 0 || map_length >= 3u << depth)) return false;
  if (!f.holds(32, map_length)) return false;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = static_cast<uint32_t>(depth);
  const uint64_t row = (width * depth + 15) / 16 * 2, needed = row * height;
  uint64_t at = 32 + uint64_t{map_length};
  if (type != 2) return f.holds(at, needed);
  // Run-length: 0x80 0 is one 0x80, 0x80 n v is n + 1 bytes v, any other
  // byte is itself.
  for (uint64_t out = 0; out < needed;) {
    if (!f.holds(at, 1)) return false;
    if (f.u8(at) != 0x80) {
      ++at, ++out;
    } else if (!f.holds(at, 2)) {
      return false;
    } else if (f.u8(at + 1) == 0) {
      at += 2, ++out;
    } else {
      if (!f.holds(at, 3)) return false;
      out += f.u8(at + 1) + 1;
      at += 3;
    }
  }
  return true;
}

}  // namespace ofx::texture
