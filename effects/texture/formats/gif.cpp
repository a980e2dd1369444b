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
#include "texture/formats/readers.h"

namespace ofx::texture {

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
      if (code_size < 1 || code_size > 11 || !sub_blocks()) return false;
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
  out.push_back(0x3b);
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
