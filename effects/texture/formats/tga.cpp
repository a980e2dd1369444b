// TARGA: an 18-byte header, an ID field, a colour map, then the pixels, raw
// or as run-length packets (a count byte, then one pixel for a run or `count`
// pixels for a raw packet). Every pixel the picture declares must be in the
// file: the decoder reads a damaged run-length stream far past its end. A
// version 2 footer's extension area and postage stamp must lie before the
// footer.
//
// The decoder has no 16-bit grey-and-alpha form (types 3 and 11 at depth 16:
// a grey byte, then an alpha byte): those pictures are handed on as 8-bit
// grey of the same type, the alpha bytes dropped (the colour key gives
// alpha), the run-length packets kept as they are, and the origin bits of
// the descriptor kept, so the decoder turns the picture as the file says.
// It also takes a grey picture's colour map, which the format leaves unused,
// for its palette: grey pictures are handed on without one.
#include "texture/formats/readers.h"

namespace ofx::texture {

bool read_tga(const Bytes &f, Plan &plan) {
  if (f.size < 18) return false;
  const uint32_t id_length = f.u8(0), map_type = f.u8(1), type = f.u8(2);
  const uint32_t map_length = f.le16(5), map_bits = f.u8(7);
  const uint64_t width = f.le16(12), height = f.le16(14);
  const uint32_t depth = f.u8(16);
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (width == 0 || height == 0 || map_type > 1) return false;
  if (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32) return false;
  const uint64_t map_bytes = map_type == 1 ? uint64_t{map_length} * ((map_bits + 7) / 8) : 0;
  uint64_t at = 18 + uint64_t{id_length} + map_bytes;
  if (!f.holds(at, 0)) return false;
  const uint64_t pixel_bytes = (depth + 7) / 8, pixels = width * height;
  const bool grey = type == 3 || type == 11;
  const bool grey_alpha = grey && depth == 16, grey_copy = grey && (depth == 16 || (depth == 8 && map_type == 1));
  std::vector<uint8_t> &out = plan.bytes;
  if (grey_copy) {
    if (beyond_budget(width, height)) return false;
    // The 18-byte header without an ID field or colour map, then the grey
    // bytes.
    out.assign(18, 0);
    out[2] = uint8_t(type);
    for (size_t i = 8; i < 16; ++i) out[i] = uint8_t(f.u8(i));  // origin, width, height
    out[16] = uint8_t(depth == 16 ? 8 : depth);
    out[17] = uint8_t(f.u8(17) & (depth == 16 ? 0x30 : 0x3f));  // no alpha bits for the grey bytes alone
  }
  const uint64_t begin = at;
  if (type < 9) {
    if (!f.holds(at, pixels * pixel_bytes)) return false;
    at += pixels * pixel_bytes;
    if (grey_alpha)
      for (uint64_t i = 0; i < pixels; ++i) out.push_back(uint8_t(f.u8(begin + 2 * i)));
  } else {
    // The decoder reads packets through a cache of (file size - pixel
    // offset) / height bytes and takes a pixel from it in one piece, so that
    // size must exceed a pixel's.
    if (!grey_copy && (f.size - at) / height <= pixel_bytes) return false;
    for (uint64_t seen = 0; seen < pixels;) {
      if (!f.holds(at, 1)) return false;
      const uint32_t packet = f.u8(at++);
      const uint64_t count = (packet & 0x7f) + 1;
      const uint64_t bytes = packet & 0x80 ? pixel_bytes : count * pixel_bytes;
      if (!f.holds(at, bytes)) return false;
      // No packet reaches past the last pixel: the decoder's guard against
      // that counts rows without their padding, so a packet ending a pixel
      // or so past the picture writes beyond it.
      if (count > pixels - seen) return false;
      if (grey_alpha) {
        out.push_back(uint8_t(packet));
        for (uint64_t i = 0; i < bytes; i += 2) out.push_back(uint8_t(f.u8(at + i)));
      }
      at += bytes;
      seen += count;
    }
  }

  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  if (grey_copy) {
    if (!grey_alpha) out.insert(out.end(), f.data + begin, f.data + at);
    // The same cache rule for the copy's packets: zeros after the last one,
    // which the decoder never reaches, make it large enough.
    if (type == 11 && (out.size() - 18) / height <= 1) out.resize(static_cast<size_t>(18 + 2 * height), 0);
    plan.rewritten = true;
    plan.decoded_bits = 8;
    return true;
  }

  // The footer, which the copy above leaves out.
  static const char kFooter[] = "TRUEVISION-XFILE.";
  if (f.size >= 18 + 26) {
    const size_t footer = f.size - 26;
    bool tagged = true;
    for (size_t i = 0; i < sizeof kFooter; ++i) tagged = tagged && f.u8(footer + 8 + i) == uint8_t(kFooter[i]);
    const uint64_t extension = tagged ? f.le32(footer) : 0;
    if (extension != 0) {
      if (extension + 495 > footer) return false;
      const uint64_t stamp = f.le32(static_cast<size_t>(extension) + 486);
      if (stamp != 0 && stamp < footer) {
        const uint64_t stamp_bytes = 2 + uint64_t{f.u8(static_cast<size_t>(stamp))} *
                                             f.u8(static_cast<size_t>(stamp) + 1) * pixel_bytes;
        if (stamp + stamp_bytes > footer) return false;
        // FreeImage allocates a 15-bit stamp as an 8-bit bitmap (its
        // allocator's fallback for depths it lacks) and copies 15-bit rows
        // into it.
        if (depth == 15 && stamp_bytes > 2) return false;
      }
    }
  }
  plan.decoded_bits = depth == 15 ? 16 : depth;
  return true;
}

}  // namespace ofx::texture
