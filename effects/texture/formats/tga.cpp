// TARGA: an 18-byte header, an ID field, a colour map, then the pixels, raw
// or as run-length packets (a count byte, then one pixel for a run or `count`
// pixels for a raw packet). Every pixel the picture declares must be in the
// file: the decoder reads a damaged run-length stream far past its end. A
// version 2 footer's extension area and postage stamp must lie before the
// footer.
//
// Where the decoder misreads a file, it gets a canonical copy instead: the
// header without an ID field, the colour map in the form it reads, the
// pixels, and no footer.
// - 16-bit grey and alpha (types 3 and 11: a grey byte, then an alpha byte)
//   it does not read at all: the copy is 8-bit grey of the same type, the
//   alpha bytes dropped (the colour key gives alpha), the run-length packets
//   kept, and the descriptor's origin bits kept, so the picture is turned as
//   the file says.
// - A colour map in a true-colour or grey picture, which the format leaves
//   unused: the decoder takes it for a grey picture's palette, and reads
//   true-colour pixels from where the map begins. The copy has no map.
// - A colour-mapped picture's map of 15-bit entries it does not read (the
//   palette stays grey), and one whose first entry is not index 0 it lays in
//   from index 0 the wrong way: the copy's map starts at index 0, black
//   before the file's first entry, and calls 15-bit entries 16-bit ones
//   (the same bytes; the decoder leaves the top bit out).
#include <algorithm>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

bool read_tga(const Bytes &f, Plan &plan) {
  if (f.size < 18) return refuse("header cut short", 0);
  const uint32_t id_length = f.u8(0), map_type = f.u8(1), type = f.u8(2);
  const uint32_t first_entry = f.le16(3), map_length = f.le16(5), map_bits = f.u8(7);
  const uint64_t width = f.le16(12), height = f.le16(14);
  const uint32_t depth = f.u8(16);
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return refuse("image type", 2);
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return refuse("pixel depth", 16);
  if (width == 0 || height == 0 || map_type > 1) return refuse("size or colour map type", 12);
  if (map_type == 1 && map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32)
    return refuse("colour map entry size", 7);
  const bool mapped = type == 1 || type == 9;
  // Indices without a map have no colours in the file.
  if (mapped && (map_type != 1 || depth != 8)) return refuse("colour-mapped without an 8-bit map", 1);
  const uint64_t entry_bytes = (map_bits + 7) / 8;
  const uint64_t map_bytes = map_type == 1 ? uint64_t{map_length} * entry_bytes : 0;
  const uint64_t map_at = 18 + uint64_t{id_length};
  uint64_t at = map_at + map_bytes;
  if (!f.holds(at, 0)) return refuse("colour map cut short", map_at);
  const uint64_t pixel_bytes = (depth + 7) / 8, pixels = width * height;
  const bool grey_alpha = (type == 3 || type == 11) && depth == 16;
  const bool copy = grey_alpha || (map_type == 1 && (!mapped || first_entry != 0 || map_bits == 15));
  if ((copy || mapped) && beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", 12);
  // A colour-mapped picture's indices must name entries of its map: the
  // decoder's palette holds grey levels elsewhere.
  auto in_map = [&](uint64_t from, uint64_t count) {
    if (!mapped) return true;
    for (uint64_t i = 0; i < count; ++i) {
      const uint32_t index = f.u8(from + i);
      if (index < first_entry || index - first_entry >= map_length) return false;
    }
    return true;
  };
  std::vector<uint8_t> grey;  // the grey bytes of a grey-and-alpha picture, packets and all
  const uint64_t begin = at;
  if (type < 9) {
    if (!f.holds(at, pixels * pixel_bytes) || !in_map(at, pixels))
      return refuse("pixels cut short or index past the map", at);
    at += pixels * pixel_bytes;
    if (grey_alpha)
      for (uint64_t i = 0; i < pixels; ++i) grey.push_back(uint8_t(f.u8(begin + 2 * i)));
  } else {
    // The decoder reads packets through a cache of (file size - pixel
    // offset) / height bytes and takes a pixel from it in one piece, so that
    // size must exceed a pixel's.
    if (!copy && (f.size - at) / height <= pixel_bytes) return refuse("run-length cache smaller than a pixel", at);
    for (uint64_t seen = 0; seen < pixels;) {
      if (!f.holds(at, 1)) return refuse("run-length packet cut short", at);
      const uint32_t packet = f.u8(at++);
      const uint64_t count = (packet & 0x7f) + 1;
      const uint64_t bytes = packet & 0x80 ? pixel_bytes : count * pixel_bytes;
      if (!f.holds(at, bytes)) return refuse("run-length packet cut short", at);
      // No packet reaches past the last pixel: the decoder's guard against
      // that counts rows without their padding, so a packet ending a pixel
      // or so past the picture writes beyond it.
      if (count > pixels - seen || !in_map(at, bytes))
        return refuse("run-length packet past the last pixel or index past the map", at - 1);
      if (grey_alpha) {
        grey.push_back(uint8_t(packet));
        for (uint64_t i = 0; i < bytes; i += 2) grey.push_back(uint8_t(f.u8(at + i)));
      }
      at += bytes;
      seen += count;
    }
  }

  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  if (copy) {
    std::vector<uint8_t> &out = plan.bytes;
    out.assign(18, 0);
    out[2] = uint8_t(type);
    for (size_t i = 8; i < 16; ++i) out[i] = uint8_t(f.u8(i));  // origin, width, height
    out[16] = uint8_t(grey_alpha ? 8 : depth);
    out[17] = uint8_t(grey_alpha ? f.u8(17) & 0x30 : f.u8(17));  // no alpha bits for grey bytes alone
    if (mapped) {
      // Indices are bytes: 256 entries at most matter.
      const uint32_t entries = std::min<uint32_t>(first_entry + map_length, 256);
      const uint32_t bits = map_bits == 15 ? 16 : map_bits;
      out[1] = 1;
      out[5] = uint8_t(entries);
      out[6] = uint8_t(entries >> 8);
      out[7] = uint8_t(bits);
      out.resize(static_cast<size_t>(18 + entries * entry_bytes), 0);
      for (uint32_t e = first_entry; e < entries; ++e)
        for (uint64_t i = 0; i < entry_bytes; ++i)
          out[static_cast<size_t>(18 + e * entry_bytes + i)] =
              uint8_t(f.u8(map_at + (e - first_entry) * entry_bytes + i));
    }
    const size_t pixels_at = out.size();
    if (grey_alpha) out.insert(out.end(), grey.begin(), grey.end());
    else out.insert(out.end(), f.data + begin, f.data + at);
    // The same cache rule for the copy's packets: zeros after the last one,
    // which the decoder never reaches, make it large enough.
    const uint64_t copied_pixel = grey_alpha ? 1 : pixel_bytes;
    if (type >= 9 && (out.size() - pixels_at) / height <= copied_pixel)
      out.resize(static_cast<size_t>(pixels_at + (copied_pixel + 1) * height), 0);
    plan.rewritten = true;
    plan.decoded_bits = grey_alpha ? 8 : (depth == 15 ? 16 : depth);
    return true;
  }

  // The footer (the copy above has none).
  static const char kFooter[] = "TRUEVISION-XFILE.";
  if (f.size >= 18 + 26) {
    const size_t footer = f.size - 26;
    bool tagged = true;
    for (size_t i = 0; i < sizeof kFooter; ++i) tagged = tagged && f.u8(footer + 8 + i) == uint8_t(kFooter[i]);
    const uint64_t extension = tagged ? f.le32(footer) : 0;
    if (extension != 0) {
      if (extension + 495 > footer) return refuse("extension area past the footer", footer);
      const uint64_t stamp = f.le32(static_cast<size_t>(extension) + 486);
      if (stamp != 0 && stamp < footer) {
        const uint64_t stamp_bytes =
            2 + uint64_t{f.u8(static_cast<size_t>(stamp))} * f.u8(static_cast<size_t>(stamp) + 1) * pixel_bytes;
        if (stamp + stamp_bytes > footer) return refuse("postage stamp past the footer", stamp);
        // FreeImage allocates a 15-bit stamp as an 8-bit bitmap (its
        // allocator's fallback for depths it lacks) and copies 15-bit rows
        // into it.
        if (depth == 15 && stamp_bytes > 2) return refuse("15-bit postage stamp", stamp);
      }
    }
  }
  plan.decoded_bits = depth == 15 ? 16 : depth;
  return true;
}

}  // namespace ofx::texture
