// GIF: the signature, a logical screen descriptor and its colour table,
// then blocks: extensions (a label and data sub-blocks), images (a
// descriptor, a local colour table, the LZW minimum code size and data
// sub-blocks) and the trailer. The decoder shows the first image at its own
// size; it shifts 1 by the minimum code size unchecked and sizes its tables
// from the result, which must be one GIF allows (at most 11 for 12-bit
// codes). The whole file is walked, and the decoder is handed a canonical
// copy: the header, the screen, the first image and the graphic control
// extension before it. Comments, application data and the other frames
// never reach it. An image that reaches past the logical screen is shown
// whole, as browsers grow the screen to it: the copy puts it at the
// screen's corner, the screen at least its size.
//
// The decoder draws into a bitmap that starts at index 0 and stops drawing
// where the LZW data ends: a picture whose data yields fewer pixels than its
// rows hold would show rows the file does not have, so its codes are
// counted first. An index past the colour table that applies (the image's
// own, else the global one) has no colour, and the decoder shows one of its
// own choosing: such pictures are refused, and so are pictures with no
// colour table at all. Interlaced pictures of 3 or 4 rows lose every row
// after the first in the decoder (it stops when the second pass is empty,
// though the later ones are not): their pixels are decoded here and handed
// on in rows in order, as new LZW data. One of 2 rows has its rows in order
// and is handed on as not interlaced.
#include <algorithm>
#include <string>
#include <vector>

#include "texture/formats/put_bytes.h"
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

constexpr uint32_t kCodes = 4096;  // 12-bit codes

// The pixels the decoder writes from the LZW data whose sub-blocks start at
// `at`, counted as it reads the codes (least significant bit first, across
// sub-blocks), up to `enough`. It stops at the end code or at a code beyond
// the table; a string's length is its prefix's plus one, and the first code
// after a clear may name the first free entry, whose string is then what
// that entry last held (nothing before the first table fills it).
//
// Every index a string holds was first written as a code of its own (or is
// the 0 an empty string lends), so the codes below the clear code are the
// indices of the picture: one at or past `colours` stops the count at
// `kPastThePalette`.
constexpr uint64_t kPastThePalette = ~uint64_t{0};

uint64_t lzw_pixels(const Bytes &f, uint64_t at, uint32_t min_size, uint64_t enough, uint32_t colours) {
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
        if (code < clear && code >= colours) return kPastThePalette;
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

// The first `count` indices the decoder writes from the LZW data at `at`,
// decoded as it decodes them: each table entry holds its whole string, and
// one the first code after a clear names keeps what it last held.
std::vector<uint8_t> lzw_indices(const Bytes &f, uint64_t at, uint32_t min_size, uint64_t count) {
  const uint32_t clear = 1u << min_size, end = clear + 1;
  std::vector<std::basic_string<uint8_t>> strings(kCodes);
  for (uint32_t i = 0; i < clear; ++i) strings[i].assign(1, uint8_t(i));
  uint32_t next = end + 1, size = min_size + 1, mask = (1u << size) - 1, old = kCodes;
  uint32_t partial = 0, bits = 0;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(count));
  for (uint32_t n = f.u8(at++); n != 0 && f.holds(at, n); at += n, n = f.u8(at++)) {
    for (uint64_t i = at; i < at + n; ++i) {
      partial |= f.u8(i) << bits;
      bits += 8;
      while (bits >= size) {
        const uint32_t code = partial & mask;
        partial >>= size;
        bits -= size;
        if (code > next || code == end) return out;
        if (code == clear) {
          next = end + 1, size = min_size + 1, mask = (1u << size) - 1, old = kCodes;
          continue;
        }
        const bool grows = old != kCodes && next < kCodes;
        if (grows) {
          const std::basic_string<uint8_t> &from = strings[code == next ? old : code];
          strings[next] = strings[old] + (from.empty() ? uint8_t{0} : from[0]);
        }
        const std::basic_string<uint8_t> &s = strings[code];
        out.insert(out.end(), s.begin(),
                   s.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(s.size(), count - out.size())));
        if (out.size() == count) return out;
        if (grows && ++next < kCodes && (next & mask) == 0) ++size, mask |= next;
        old = code;
      }
    }
  }
  return out;
}

// LZW data of `indices` (each below 1 << `min_size`) as sub-blocks and their
// terminator: every index a code of its own, the table cleared before it
// fills, the code size following the table as the decoder grows it.
void put_lzw(std::vector<uint8_t> &out, const std::vector<uint8_t> &indices, uint32_t min_size) {
  const uint32_t clear = 1u << min_size, end = clear + 1;
  uint32_t size = min_size + 1, next = end + 1, partial = 0, bits = 0;
  std::vector<uint8_t> data;
  auto code = [&](uint32_t c) {
    partial |= c << bits;
    for (bits += size; bits >= 8; bits -= 8, partial >>= 8) data.push_back(uint8_t(partial));
  };
  code(clear);
  bool after_clear = true;
  for (const uint8_t index : indices) {
    code(index);
    // The decoder adds an entry for every code but the first after a clear.
    if (!after_clear && ++next == (1u << size) && size < 12) ++size;
    after_clear = false;
    if (next >= kCodes - 2) {
      code(clear);
      size = min_size + 1, next = end + 1, after_clear = true;
    }
  }
  code(end);
  if (bits > 0) data.push_back(uint8_t(partial));
  out.push_back(uint8_t(min_size));
  for (size_t i = 0; i < data.size(); i += 255) {
    const size_t n = std::min<size_t>(255, data.size() - i);
    out.push_back(uint8_t(n));
    out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(i), data.begin() + static_cast<ptrdiff_t>(i + n));
  }
  out.push_back(0);
}

}  // namespace

bool read_gif(const Bytes &f, Plan &plan) {
  if (f.size < 13 || !(f.be32(0) == 0x47494638 && (f.be16(4) == 0x3761 || f.be16(4) == 0x3961)))
    return refuse("header", 0);
  uint64_t screen_width = f.le16(6), screen_height = f.le16(8);
  const uint32_t screen_flags = f.u8(10);
  const uint32_t screen_colours = screen_flags & 0x80 ? 2u << (screen_flags & 7) : 0;
  const uint64_t header = 13 + uint64_t{screen_colours} * 3;
  uint64_t at = header;
  if (!f.holds(0, header)) return refuse("global colour table cut short", 13);
  auto sub_blocks = [&]() {
    for (;;) {
      if (!f.holds(at, 1)) return refuse("sub-block cut short", at);
      const uint32_t n = f.u8(at++);
      if (n == 0) return true;
      if (!f.holds(at, n)) return refuse("sub-block cut short", at - 1);
      at += n;
    }
  };
  uint64_t control = 0, control_end = 0, image = 0, image_end = 0, data = 0;
  uint32_t min_size = 0;
  bool interlaced = false;
  for (;;) {
    if (!f.holds(at, 1)) return refuse("no trailer", at);
    const uint64_t block = at;
    const uint32_t kind = f.u8(at++);
    if (kind == 0x3b) break;
    if (kind == 0x21) {
      if (!f.holds(at, 1)) return refuse("extension cut short", at);
      const uint32_t label = f.u8(at++);
      if (!sub_blocks()) return false;
      if (label == 0xf9 && image == 0) control = block, control_end = at;
    } else if (kind == 0x2c) {
      if (!f.holds(at, 9)) return refuse("image descriptor cut short", at);
      const uint32_t flags = f.u8(at + 8);
      const uint64_t width = f.le16(at + 4), height = f.le16(at + 6);
      if (width == 0 || height == 0) return refuse("image size", at + 4);
      const uint32_t colours = flags & 0x80 ? 2u << (flags & 7) : screen_colours;
      at += 9 + (flags & 0x80 ? uint64_t{colours} * 3 : 0);
      if (!f.holds(at, 1)) return refuse("LZW code size cut short", at);
      const uint32_t code_size = f.u8(at++);
      if (code_size < 1 || code_size > 11) return refuse("LZW code size", at - 1);
      if (image == 0) {
        const uint64_t pixels = lzw_pixels(f, at, code_size, width * height, colours);
        if (pixels == kPastThePalette || pixels < width * height)
          return refuse("LZW codes short of the picture or past the palette", at);
        interlaced = (flags & 0x40) != 0;
        data = at, min_size = code_size;
        // What the screen must hold for the image at its corner.
        screen_width = std::max(screen_width, width), screen_height = std::max(screen_height, height);
      }
      if (!sub_blocks()) return false;
      if (image == 0) {
        image = block, image_end = at;
        plan.width = static_cast<uint32_t>(width);
        plan.height = static_cast<uint32_t>(height);
      }
    } else {
      return refuse("block kind", at - 1);
    }
  }
  if (image == 0) return refuse("no image", at);
  plan.decoded_bits = 8;
  std::vector<uint8_t> &out = plan.bytes;
  out.reserve(static_cast<size_t>(header + (control_end - control) + (image_end - image) + 1));
  out.assign(f.data, f.data + header);
  put_le16(out.data() + 6, screen_width);
  put_le16(out.data() + 8, screen_height);
  out.insert(out.end(), f.data + control, f.data + control_end);
  const size_t descriptor = out.size();
  const uint32_t height = plan.height, width = plan.width;
  if (interlaced && (height == 3 || height == 4)) {
    // Passes 1, 3 and 4 hold rows 0; 2; 1 and 3.
    const std::vector<uint8_t> stored = lzw_indices(f, data, min_size, uint64_t{width} * height);
    if (stored.size() != uint64_t{width} * height) return refuse("LZW codes short of the picture", data);
    static const uint32_t kRow[4] = {0, 2, 1, 3};
    std::vector<uint8_t> rows(stored.size());
    for (uint32_t i = 0; i < height; ++i)
      std::copy_n(stored.data() + size_t{i} * width, width, rows.data() + size_t{kRow[i]} * width);
    out.insert(out.end(), f.data + image, f.data + (data - 1));
    put_lzw(out, rows, min_size);
  } else {
    out.insert(out.end(), f.data + image, f.data + image_end);
  }
  put_le16(out.data() + descriptor + 1, 0);  // at the screen's corner
  put_le16(out.data() + descriptor + 3, 0);
  if (interlaced && height <= 4) out[descriptor + 9] &= ~0x40;
  out.push_back(0x3b);
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
