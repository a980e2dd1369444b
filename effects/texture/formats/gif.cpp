// GIF: the signature, a logical screen descriptor and its colour table,
// then blocks: extensions (a label and data sub-blocks), images (a
// descriptor, a local colour table, the LZW minimum code size and data
// sub-blocks) and the trailer. The decoder shows the first image at its own
// size; it shifts 1 by the minimum code size unchecked and sizes its tables
// from the result, which must be one GIF allows (at most 11 for 12-bit
// codes). The whole file is walked, and the decoder is handed a canonical
// copy: the header, the screen, the first image and the graphic control
// extension before it. Comments, application data and the other frames
// never reach it.
//
// The decoder draws into a bitmap that starts at index 0 and stops drawing
// where the LZW data ends: a picture whose data yields fewer pixels than its
// rows hold would show rows the file does not have, so its codes are
// counted first. Interlaced pictures of 3 or 4 rows lose every row after the
// first (the decoder stops when the second pass is empty, though the later
// ones are not) and are refused; one of 2 rows has its rows in order and is
// handed on as not interlaced.
#include <vector>

#include "texture/formats/readers.h"

namespace ofx::texture {
namespace {

constexpr uint32_t kCodes = 4096;  // 12-bit codes

// The pixels the decoder writes from the LZW data whose sub-blocks start at
// `at`, counted as it reads the codes (least significant bit first, across
// sub-blocks), up to `enough`. It stops at the end code or at a code beyond
// the table; a string's length is its prefix's plus one, and the first code
// after a clear may name the first free entry, whose string is then what
// that entry last held (nothing before the first table fills it).
uint64_t lzw_pixels(const Bytes &f, uint64_t at, uint32_t min_size, uint64_t enough) {
  const uint32_t clear = 1u << min_size, end = clear + 1;
  std::vector<uint16_t> length(kCodes, 0);
  for (uint32_t i = 0; i < clear; ++i) length[i] = 1;
  uint32_t next = end + 1, size = min_size + 1, mask = (1u << size) - 1, old = kCodes;
  uint32_t partial = 0, bits = 0;
  uint64_t pixels = 0;
  for (uint32_t n = f.u8(at++); n != 0 && f.holds(at, n); at += n, n = f.u8(at++)) {
    for (uint64_t i = at; i < at + n; ++i) {
      partial |= f.u8(i) << bits;
      bits += 8;
      while (bits >= size) {
        const uint32_t code = partial & mask;
        partial >>= size;
        bits -= size;
        if (code > next || code == end) return pixels;
        if (code == clear) {
          next = end + 1, size = min_size + 1, mask = (1u << size) - 1, old = kCodes;
          continue;
        }
        const bool grows = old != kCodes && next < kCodes;
        if (grows) length[next] = static_cast<uint16_t>(length[old] + 1);
        pixels += length[code];
        if (pixels >= enough) return pixels;
        if (grows && ++next < kCodes && (next & mask) == 0) ++size, mask |= next;
        old = code;
      }
    }
  }
  return pixels;
}

}  // namespace

bool read_gif(const Bytes &f, Plan &plan) {
  if (f.size < 13 || !(f.be32(0) == 0x47494638 && (f.be16(4) == 0x3761 || f.be16(4) == 0x3961))) return false;
  const uint64_t screen_width = f.le16(6), screen_height = f.le16(8);
  const uint32_t screen_flags = f.u8(10);
  const uint64_t header = 13 + (screen_flags & 0x80 ? 3u << ((screen_flags & 7) + 1) : 0);
  uint64_t at = header;
  if (!f.holds(0, header)) return false;
  auto sub_blocks = [&]() {
    for (;;) {
      if (!f.holds(at, 1)) return false;
      const uint32_t n = f.u8(at++);
      if (n == 0) return true;
      if (!f.holds(at, n)) return false;
      at += n;
    }
  };
  uint64_t control = 0, control_end = 0, image = 0, image_end = 0;
  bool interlaced = false;
  for (;;) {
    if (!f.holds(at, 1)) return false;
    const uint64_t block = at;
    const uint32_t kind = f.u8(at++);
    if (kind == 0x3b) break;
    if (kind == 0x21) {
      if (!f.holds(at, 1)) return false;
      const uint32_t label = f.u8(at++);
      if (!sub_blocks()) return false;
      if (label == 0xf9 && image == 0) control = block, control_end = at;
    } else if (kind == 0x2c) {
      if (!f.holds(at, 9)) return false;
      const uint32_t flags = f.u8(at + 8);
      const uint64_t left = f.le16(at), top = f.le16(at + 2), width = f.le16(at + 4), height = f.le16(at + 6);
      if (width == 0 || height == 0 || left + width > screen_width || top + height > screen_height) return false;
      at += 9 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0);
      if (!f.holds(at, 1)) return false;
      const uint32_t code_size = f.u8(at++);
      if (code_size < 1 || code_size > 11) return false;
      if (image == 0) {
        if (lzw_pixels(f, at, code_size, width * height) < width * height) return false;
        interlaced = (flags & 0x40) != 0;
        if (interlaced && (height == 3 || height == 4)) return false;
      }
      if (!sub_blocks()) return false;
      if (image == 0) {
        image = block, image_end = at;
        plan.width = static_cast<uint32_t>(width);
        plan.height = static_cast<uint32_t>(height);
      }
    } else {
      return false;
    }
  }
  if (image == 0) return false;
  plan.decoded_bits = 8;
  std::vector<uint8_t> &out = plan.bytes;
  out.reserve(static_cast<size_t>(header + (control_end - control) + (image_end - image) + 1));
  out.assign(f.data, f.data + header);
  out.insert(out.end(), f.data + control, f.data + control_end);
  out.insert(out.end(), f.data + image, f.data + image_end);
  if (interlaced && plan.height <= 2) out[out.size() - (image_end - image) + 9] &= ~0x40;
  out.push_back(0x3b);
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
