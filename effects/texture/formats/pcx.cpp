// PCX: a 128-byte header (window corners, bits a plane, planes, bytes a plane
// line) and the rows, raw or run-length; 8-bit pictures end with a palette.
// A plane line shorter than the window's width makes the decoder read past
// its line buffer. The decoder fills its input buffer with reads whose
// length it never looks at, so every row must be in the file: a cut stream
// would show whatever the buffer held before.
#include "texture/formats/readers.h"

namespace ofx::texture {

bool read_pcx(const Bytes &f, Plan &plan) {
  if (f.size < 128) return false;
  const uint32_t encoding = f.u8(2), bits = f.u8(3);
  const uint32_t left = f.le16(4), top = f.le16(6), right = f.le16(8), bottom = f.le16(10);
  const uint32_t planes = f.u8(65), line = f.le16(66);
  if (left >= right || top >= bottom || encoding > 1) return false;
  if (!((planes == 1 && (bits == 1 || bits == 8)) || (planes == 4 && bits == 1) || (planes == 3 && bits == 8)))
    return false;
  const uint64_t width = right - left + 1, height = bottom - top + 1;
  if (line == 0 || uint64_t{line} * 8 < width * bits) return false;
  // An 8-bit palette picture's palette: 0x0c and 768 bytes at the end, which
  // the pixels must not reach into.
  const bool palette = planes == 1 && bits == 8 && f.size >= 128 + 769 && f.u8(f.size - 769) == 0x0c;
  const uint64_t end = palette ? f.size - 769 : f.size;
  const uint64_t line_bytes = uint64_t{line} * planes;
  if (encoding == 0) {
    if (128 + height * line_bytes > end) return false;
  } else {
    // Packets as the decoder reads them, line by line: a byte with its top
    // two bits set is a run of its low six bits' count (0 counting as 256)
    // of the next byte, any other byte is itself; a run is cut at the end of
    // the line, and the next line starts with a new packet.
    uint64_t at = 128;
    for (uint64_t y = 0; y < height; ++y) {
      for (uint64_t out = 0; out < line_bytes;) {
        if (at >= end) return false;
        const uint32_t b = f.u8(at++);
        uint64_t count = 1;
        if ((b & 0xc0) == 0xc0) {
          if (at >= end) return false;
          ++at;
          count = (b & 0x3f) == 0 ? 256 : (b & 0x3f);
        }
        out += count;
      }
    }
  }
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = planes * bits == 24 ? 24 : 8;
  return true;
}

}  // namespace ofx::texture
