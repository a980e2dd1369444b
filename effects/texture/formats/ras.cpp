// Sun raster: a 32-byte big-endian header (magic, width, height, depth,
// length, type, colour map type and length), the map (all reds, then all
// greens, then all blues), then rows padded to 16 bits, raw or run-length.
// The decoder hands the 32-bit sizes to an allocator that takes their
// absolute value as ints while its row loops use them unsigned, so sizes
// past 31 bits write outside the picture.
//
// The decoder gets a canonical copy: raw rows of the standard type. Its
// run-length reader keeps its state in statics from one call (and one file)
// to the next and never looks at the end of the data, so the stream is
// expanded here, every row walked. Three faults are mended on the way: it
// refuses a full colour map (the usual one), so colour-mapped pictures with
// one become 24-bit rows; it shows a 1-bit picture without a map with 0 as
// black where the format (and every other reader) has 1 as black, so such
// bits are inverted; and it reads a padding byte after 32-bit rows of odd
// width, which the format does not have, so the copy has one. A pixel that
// indexes past the colour map has no colour (the decoder shows one of its
// own), and its picture is refused.
#include "texture/formats/put_bytes.h"
#include "texture/formats/readers.h"
#include "texture/refusal.h"
#include "texture/formats/text.h"

namespace ofx::texture {

bool read_ras(const Bytes &f, Plan &plan) {
  if (f.size < 32) return refuse("header cut short", 0);
  if (f.be32(0) != 0x59a66a95) return refuse("magic", 0);
  const uint64_t width = f.be32(4), height = f.be32(8), depth = f.be32(12);
  const uint32_t type = f.be32(20), map_type = f.be32(24), map_length = f.be32(28);
  if (width > kLargestSide || height > kLargestSide || beyond_budget(width, height))
    return refuse("size empty or beyond the pixel budget", 4);
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return refuse("depth", 12);
  if (type > 5 || type == 4) return refuse("type", 20);  // old, standard, run-length, RGB, TIFF, IFF
  // A colour map only for palette pictures (the decoder writes it into the
  // palette a 24- or 32-bit picture does not have), of whole colours, at
  // most a full one.
  if (map_type > 1 || (map_type == 0 && map_length != 0)) return refuse("colour map type", 24);
  if (map_type == 1 && (depth > 8 || map_length % 3 != 0 || map_length == 0 || map_length > 3u << depth))
    return refuse("colour map length", 28);
  if (!f.holds(32, map_length)) return refuse("colour map cut short", 32);
  const uint64_t row = (width * depth + 15) / 16 * 2, needed = row * height;

  // The rows, expanded.
  std::vector<uint8_t> rows;
  uint64_t at = 32 + uint64_t{map_length};
  if (type != 2) {
    if (!f.holds(at, needed)) return refuse("pixels cut short", at);
    rows.assign(f.data + at, f.data + at + needed);
  } else {
    // Run-length: 0x80 0 is one 0x80, 0x80 n v is n + 1 bytes v, any other
    // byte is itself. Runs may cross rows.
    rows.reserve(static_cast<size_t>(needed));
    while (rows.size() < needed) {
      if (!f.holds(at, 1)) return refuse("run-length pixels cut short", at);
      const uint32_t b = f.u8(at);
      if (b != 0x80) {
        rows.push_back(uint8_t(b));
        ++at;
      } else if (!f.holds(at, 2)) {
        return refuse("run-length pixels cut short", at);
      } else if (f.u8(at + 1) == 0) {
        rows.push_back(0x80);
        at += 2;
      } else {
        if (!f.holds(at, 3)) return refuse("run-length pixels cut short", at);
        const uint64_t count = f.u8(at + 1) + uint64_t{1};
        rows.insert(rows.end(), static_cast<size_t>(count < needed - rows.size() ? count : needed - rows.size()),
                    uint8_t(f.u8(at + 2)));
        at += 3;
      }
    }
  }

  const uint64_t colours = map_length / 3;
  if (map_type == 1 && colours < uint64_t{1} << depth) {
    for (uint64_t y = 0; y < height; ++y) {
      const uint8_t *line = rows.data() + y * row;
      for (uint64_t x = 0; x < width; ++x)
        if ((depth == 8 ? line[x] : (line[x / 8] >> (7 - x % 8)) & 1) >= colours)
          return refuse("index past the colour map", at);
    }
  }
  const bool full_map = map_type == 1 && map_length == 3u << depth;
  const uint32_t out_depth = full_map ? 24 : static_cast<uint32_t>(depth);
  std::vector<uint8_t> &out = plan.bytes;
  out.clear();
  put_be32(out, 0x59a66a95);
  put_be32(out, static_cast<uint32_t>(width));
  put_be32(out, static_cast<uint32_t>(height));
  put_be32(out, out_depth);
  put_be32(out, 0);                    // length: the decoder does not read it
  put_be32(out, type == 3 ? 3u : 1u);  // RGB order kept, else standard
  put_be32(out, full_map ? 0 : map_type);
  put_be32(out, full_map ? 0 : map_length);
  if (!full_map) out.insert(out.end(), f.data + 32, f.data + 32 + map_length);
  const uint8_t *map = f.data + 32;
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t *line = rows.data() + y * row;
    if (full_map) {
      // BGR, as the standard type orders 24-bit pixels.
      for (uint64_t x = 0; x < width; ++x) {
        const uint32_t index = depth == 8 ? line[x] : (line[x / 8] >> (7 - x % 8)) & 1;
        out.push_back(map[2 * colours + index]);
        out.push_back(map[colours + index]);
        out.push_back(map[index]);
      }
      if (width % 2) out.push_back(0);
    } else if (depth == 1 && map_type == 0) {
      for (uint64_t i = 0; i < row; ++i) out.push_back(uint8_t(~line[i]));
    } else {
      out.insert(out.end(), line, line + row);
      if (depth == 32 && width % 2) out.push_back(0);  // the padding the decoder skips
    }
  }
  plan.rewritten = true;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = out_depth;
  return true;
}

}  // namespace ofx::texture
