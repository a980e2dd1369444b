// BMP: a 14-byte file header (the offset of the pixels), an info header
// whose first four bytes give its size, colour masks (inside the larger
// headers, after a 40-byte one), a palette, then the rows, bottom up unless
// the height is negative, each padded to four bytes, raw or run-length.
//
// The decoder gets a canonical copy (unless the file already is one, raw
// rows under a 40-byte header): a 40-byte info header, bottom-up raw rows, a
// full palette. Debian's decoder refuses every info header but the
// 40-byte one (and OS/2 1.x's), so the 108 and 124 bytes ImageMagick and
// most tools write are rewritten into it. Its RLE8 reader refuses a stream
// whose last row ends with end-of-line and end-of-bitmap (ImageMagick's),
// and its RLE4 reader wraps runs past a row's end into the next row where
// its RLE8 reader cuts them, so both are expanded here into 8- or 4-bit
// rows, every row walked. Its pixel conversion knows two 16-bit layouts
// (565 and 555) and one 32-bit one (bytes blue, green, red, alpha) whatever
// the masks say, so other mask layouts become 24-bit rows here.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

uint64_t row_bytes(uint64_t width, uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// One colour channel of a bitfield pixel: its mask's contiguous bits, at most
// eight of them, scaled to 0-255 as the 565 and 555 layouts are (rounded
// down), which is exact for eight bits and for the four of 4444.
struct Channel {
  uint32_t mask = 0, shift = 0, max = 0;
  bool set(uint32_t m) {
    if (m == 0) return false;
    mask = m;
    for (shift = 0; ((m >> shift) & 1) == 0; ++shift) {
    }
    max = m >> shift;
    return (max & (max + 1)) == 0 && max <= 0xff;
  }
  uint8_t of(uint32_t pixel) const { return uint8_t(((pixel & mask) >> shift) * 255 / max); }
};

// Expands an RLE8 or RLE4 stream from `at` into one index a byte, rows bottom
// up as the stream has them. Pixels a delta or an early end-of-bitmap skips
// keep index 0. ImageMagick encodes the padding of each row too, as a run
// past the row's end, which decoders cut at the row's end (or wrap into the
// next row's start, which that row then overwrites); so runs may reach into
// the padding and are cut there. Runs past the padding, literal pixels and
// deltas past the row's end have no place in the picture (decoders cut, wrap
// or drop them), and a stream without its end-of-bitmap has been cut.
bool expand_rle(const Bytes &f, uint64_t at, uint64_t width, uint64_t height, bool rle4,
                std::vector<uint8_t> &indices) {
  indices.assign(static_cast<size_t>(width * height), 0);
  const uint64_t padded = row_bytes(width, rle4 ? 4 : 8) * (rle4 ? 2 : 1);
  uint64_t x = 0, y = 0;
  for (;;) {
    if (!f.holds(at, 2)) return refuse("run-length stream without its end", at);
    const uint32_t count = f.data[at], value = f.data[at + 1];
    at += 2;
    // Only the end after the last row.
    if (y == height) return count == 0 && value == 1 ? true : refuse("pixels after the last row", at - 2);
    uint8_t *row = indices.data() + y * width;
    if (count != 0) {  // a run of one index, or of two alternating nibbles
      if (x + count > padded) return refuse("run past the row's padding", at - 2);
      const uint64_t end = std::min<uint64_t>(x + count, width);
      if (rle4) {
        for (uint64_t i = 0; x + i < end; ++i) row[x + i] = uint8_t(i % 2 ? value & 15 : value >> 4);
      } else {
        for (uint64_t i = x; i < end; ++i) row[i] = uint8_t(value);
      }
      x += count;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta: right and up
      if (!f.holds(at, 2)) return refuse("delta cut short", at);
      x += f.u8(at);
      y += f.u8(at + 1);
      at += 2;
      if (x > width || y > height) return refuse("delta past the picture", at - 2);
    } else {  // literal: `value` indices, padded to a 16-bit boundary
      const uint64_t bytes = rle4 ? (value + 1) / 2 : value;
      if (x + value > width || !f.holds(at, (bytes + 1) / 2 * 2))
        return refuse("literal run past the row or the file", at - 2);
      const uint8_t *in = f.data + at;
      if (!rle4) {
        std::memcpy(row + x, in, value);
      } else {
        for (uint32_t i = 0; i < value; ++i) row[x + i] = uint8_t(i % 2 ? in[i / 2] & 15 : in[i / 2] >> 4);
      }
      x += value;
      at += (bytes + 1) / 2 * 2;
    }
  }
}

// Whether every pixel of the rows indexes an entry the palette gives.
bool within_palette(const uint8_t *rows, uint64_t stride, uint64_t width, uint64_t height, uint32_t bits,
                    uint64_t entries) {
  if (entries >= uint64_t{1} << bits) return true;
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t *row = rows + y * stride;
    for (uint64_t x = 0; x < width; ++x) {
      const uint32_t index = bits == 8 ? row[x] : (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1u << bits) - 1);
      if (index >= entries) return false;
    }
  }
  return true;
}

}  // namespace

bool read_bmp(const Bytes &f, Plan &plan) {
  if (f.size < 18 || f.u8(0) != 'B' || f.u8(1) != 'M') return refuse("file header", 0);
  const uint64_t offset = f.le32(10), info = f.le32(14);
  if (!f.holds(14, info)) return refuse("info header cut short", 14);
  uint64_t width = 0, height = 0;
  uint32_t bits = 0, compression = kRgb, planes = 0, colours_used = 0;
  bool top_down = false;
  if (info == 12) {  // OS/2 1.x: 16-bit sizes, palette entries of three bytes
    width = f.le16(18), height = f.le16(20), planes = f.le16(22), bits = f.le16(24);
  } else if (info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124) {
    // Windows 3 to 5 and OS/2 2.x share the first 40 bytes.
    const int32_t w = static_cast<int32_t>(f.le32(18)), h = static_cast<int32_t>(f.le32(22));
    if (w <= 0 || h == 0 || h == INT32_MIN) return refuse("info header size", 18);
    width = static_cast<uint64_t>(w), height = static_cast<uint64_t>(std::abs(h));
    top_down = h < 0;
    planes = f.le16(26), bits = f.le16(28), compression = f.le32(30), colours_used = f.le32(46);
    // OS/2 2.x numbers its compressions otherwise beyond RLE4.
    if (info == 64 && compression > kRle4) return refuse("OS/2 compression", 30);
  } else {
    return refuse("info header length", 14);
  }
  if (planes != 1 || beyond_budget(width, height)) return refuse("planes or size empty or beyond the pixel budget", 18);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return refuse("bits a pixel", 28);

  // What follows the header: masks for bitfields, then the palette.
  uint64_t after = 14 + info;
  Channel red, green, blue;
  if (compression == kBitfields || compression == kAlphaBitfields) {
    if (bits != 16 && bits != 32) return refuse("bitfields on other than 16 or 32 bits", 28);
    uint64_t masks = 14 + 40;
    if (info == 40) {  // the masks follow the header, alpha's too for the alpha kind
      after += compression == kAlphaBitfields ? 16 : 12;
      if (!f.holds(masks, after - masks)) return refuse("bitfield masks cut short", masks);
    }
    if (!red.set(f.le32(masks)) || !green.set(f.le32(masks + 4)) || !blue.set(f.le32(masks + 8)))
      return refuse("bitfield mask not contiguous", masks);
    if ((red.mask & green.mask) || (red.mask & blue.mask) || (green.mask & blue.mask))
      return refuse("bitfield masks overlap", masks);
    if (bits == 16 && (red.mask | green.mask | blue.mask) > 0xffff)
      return refuse("16-bit bitfield mask beyond 16 bits", masks);
  } else if (compression == kRle8 || compression == kRle4) {
    // Run-length pictures are bottom up by the format.
    if (bits != (compression == kRle8 ? 8u : 4u) || top_down) return refuse("run-length bits or top-down rows", 28);
  } else if (compression != kRgb) {
    return refuse("compression", 30);  // JPEG, PNG and OS/2's Huffman and RLE24 inside a BMP
  } else if (bits == 16) {
    red.set(0x7c00), green.set(0x03e0), blue.set(0x001f);
  } else if (bits == 32) {
    red.set(0xff0000), green.set(0xff00), blue.set(0xff);
  }

  // Pixels inside the header or its masks: ImageMagick's BMP3 with bitfields
  // has its pixels where the masks belong.
  if (offset < after) return refuse("pixel offset inside the header", 10);

  // The palette: OS/2 1.x's is as long as the bits allow or the space before
  // the pixels holds; the others' as the header says (0: as the bits allow),
  // all of it inside the file, of which the entries the bits reach are used.
  // A pixel that indexes past it has no colour, and its picture is refused.
  std::vector<uint8_t> palette;  // four bytes an entry, blue green red 0
  uint64_t entries = 0;
  if (bits <= 8) {
    const uint64_t entry = info == 12 ? 3 : 4, largest = uint64_t{1} << bits;
    entries = largest;
    if (info == 12) {
      if ((offset - after) / entry < entries) entries = (offset - after) / entry;
    } else if (colours_used != 0) {
      if (!f.holds(after, uint64_t{colours_used} * entry)) return refuse("palette cut short", after);
      if (colours_used < entries) entries = colours_used;
    }
    if (entries == 0 || !f.holds(after, entries * entry)) return refuse("palette cut short", after);
    palette.assign(static_cast<size_t>(largest * 4), 0);
    for (uint64_t i = 0; i < entries; ++i)
      for (uint64_t c = 0; c < 3; ++c) palette[static_cast<size_t>(i * 4 + c)] = uint8_t(f.u8(after + i * entry + c));
  }

  // The rows the decoder gets, bottom up, and their layout.
  const uint64_t in_row = row_bytes(width, bits);
  std::vector<uint8_t> indices;  // run-length pixels expanded, one a byte
  if (compression == kRle8 || compression == kRle4) {
    if (!expand_rle(f, offset, width, height, compression == kRle4, indices)) return false;
    if (!within_palette(indices.data(), width, width, height, 8, entries))
      return refuse("index past the palette", offset);
  } else if (!f.holds(offset, in_row * height)) {
    return refuse("pixels cut short", offset);  // every row the header declares
  } else if (bits <= 8 && !within_palette(f.data + offset, in_row, width, height, bits, entries)) {
    return refuse("index past the palette", offset);
  }
  const bool rgb555 = bits == 16 && red.mask == 0x7c00 && green.mask == 0x03e0 && blue.mask == 0x001f;
  const bool rgb565 = bits == 16 && red.mask == 0xf800 && green.mask == 0x07e0 && blue.mask == 0x001f;
  const bool bgra = bits == 32 && red.mask == 0xff0000 && green.mask == 0xff00 && blue.mask == 0xff;
  const bool to_24 = (bits == 16 && !rgb555 && !rgb565) || (bits == 32 && !bgra);
  const uint32_t out_bits = to_24 ? 24 : bits;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = out_bits;
  // Raw rows under a 40-byte header in a layout the decoder shows right are
  // decoded from the file itself: it reads their palette, masks and rows,
  // top-down ones too, as the copy would give them.
  if (info == 40 && (compression == kRgb || compression == kBitfields) && !to_24) return true;

  const uint64_t out_row = row_bytes(width, out_bits);
  const uint64_t masks_bytes = rgb565 ? 12 : 0;
  const uint64_t pixels_at = 14 + 40 + masks_bytes + palette.size();
  const uint64_t total = pixels_at + out_row * height;

  std::vector<uint8_t> &out = plan.bytes;
  out.clear();
  out.reserve(static_cast<size_t>(total));
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<uint32_t>(total));
  put32(out, 0);
  put32(out, static_cast<uint32_t>(pixels_at));
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, out_bits);
  put32(out, rgb565 ? kBitfields : kRgb);
  put32(out, static_cast<uint32_t>(out_row * height));
  put32(out, 2835);  // 72 dpi: the decoder only stores it
  put32(out, 2835);
  put32(out, 0);  // a full palette
  put32(out, 0);
  if (rgb565) put32(out, 0xf800), put32(out, 0x07e0), put32(out, 0x001f);
  out.insert(out.end(), palette.begin(), palette.end());
  for (uint64_t y = 0; y < height; ++y) {
    const uint64_t line = top_down ? height - 1 - y : y;
    if (!indices.empty()) {
      const uint8_t *in = indices.data() + line * width;
      if (out_bits == 8) {
        out.insert(out.end(), in, in + width);
      } else {
        for (uint64_t x = 0; x < width; x += 2) out.push_back(uint8_t(in[x] << 4 | (x + 1 < width ? in[x + 1] : 0)));
      }
      out.resize(out.size() + static_cast<size_t>(out_row - (width * out_bits + 7) / 8), 0);
    } else if (!to_24) {
      const uint8_t *in = f.data + offset + line * in_row;
      out.insert(out.end(), in, in + in_row);
    } else {
      const uint64_t at = offset + line * in_row, step = bits / 8;
      for (uint64_t x = 0; x < width; ++x) {
        const uint32_t p = step == 2 ? f.le16(at + 2 * x) : f.le32(at + 4 * x);
        out.push_back(blue.of(p));
        out.push_back(green.of(p));
        out.push_back(red.of(p));
      }
      out.resize(out.size() + static_cast<size_t>(out_row - width * 3), 0);
    }
  }
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
