// ICO: a 6-byte header, 16-byte directory entries, then the images; the
// decoder reads the first. It is a PNG stream, which is handed to the PNG
// decoder as the PNG file it is (and read by its rules), or a bitmap: a
// 40-byte info header, a palette for 8 bits or fewer and the colour rows
// (the mask rows follow), the colour rows inside the file.
//
// The palette holds as many entries as the header's colour count says (all
// the bits reach when it is 0), but the decoder always reads all the bits
// reach, taking the pixels after a short palette for more of it: such an
// image is handed on with its palette filled up to full, and a pixel that
// indexes past the entries the file gives (it has no colour) is refused.
#include <algorithm>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

bool read_ico(const Bytes &f, Plan &plan) {
  if (f.size < 6 || f.le16(0) != 0 || f.le16(2) != 1) return refuse("header", 0);
  const uint64_t count = f.le16(4);
  if (count == 0 || !f.holds(6, count * 16)) return refuse("directory cut short", 6);
  const uint64_t bytes = f.le32(6 + 8), at = f.le32(6 + 12);
  if (!f.holds(at, bytes) || bytes < 8) return refuse("image past the end or too short", 6 + 8);
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  bool png = true;
  for (size_t i = 0; i < 8; ++i) png = png && f.u8(at + i) == kPng[i];
  if (png) {
    plan.decode_as = ImageFormat::png;
    const Bytes stream{f.data + at, static_cast<size_t>(bytes)};
    if (!read_png(stream, plan)) {
      last_refusal.offset += at;  // the PNG reader counts from the PNG's start
      return false;
    }
    if (!plan.rewritten) {
      plan.bytes.assign(stream.data, stream.data + stream.size);
      plan.rewritten = true;
    }
    return true;
  }
  const uint64_t h = at;
  if (bytes < 40 || f.le32(h) != 40) return refuse("bitmap header size", at);
  const int32_t width = static_cast<int32_t>(f.le32(h + 4)), height2 = static_cast<int32_t>(f.le32(h + 8));
  const uint32_t bits = f.le16(h + 14), compression = f.le32(h + 16);
  if (width < 1 || width > 256 || height2 < 2 || height2 > 512 || compression != 0)
    return refuse("size or compression", at + 4);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refuse("bits a pixel", at + 14);
  const uint64_t full = bits <= 8 ? uint64_t{1} << bits : 0, used = f.le32(h + 32);
  if (used > full && bits <= 8) return refuse("colours used", at + 32);
  const uint64_t entries = used != 0 && bits <= 8 ? used : full, palette = entries * 4;
  const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4, height = uint64_t(height2 / 2);
  // The colour rows must be in the file. The mask rows after them give only
  // alpha, which plays no part in a texture's pixels, and writers cut them
  // short (Pillow's half a mask): the decoder reads what the file holds.
  if (!f.holds(at, 40 + palette + row * height)) return refuse("pixels cut short", at);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 32;
  if (entries == full) return true;
  if (bytes < 40 + palette) return refuse("image size smaller than its palette", 6 + 8);
  const uint8_t *rows = f.data + at + 40 + palette;
  for (uint64_t y = 0; y < height; ++y)
    for (uint64_t x = 0; x < uint64_t(width); ++x) {
      const uint64_t bit = x * bits;  // the leftmost pixel in the top bits
      if (((rows[y * row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1)) >= entries)
        return refuse("index past the palette", at + 40 + palette + y * row);
    }
  // One icon, its header's colour count 0, its palette full.
  std::vector<uint8_t> &out = plan.bytes;
  const uint64_t image = bytes + (full - entries) * 4;
  out.assign(f.data, f.data + 6);
  out[4] = 1, out[5] = 0;
  out.insert(out.end(), f.data + 6, f.data + 6 + 8);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(image >> (8 * i)));
  out.insert(out.end(), {22, 0, 0, 0});
  out.insert(out.end(), f.data + at, f.data + at + 40);
  std::fill_n(out.end() - 8, 4, uint8_t{0});
  out.insert(out.end(), f.data + at + 40, f.data + at + 40 + palette);
  out.resize(out.size() + static_cast<size_t>((full - entries) * 4), 0);
  out.insert(out.end(), f.data + at + 40 + palette, f.data + at + bytes);
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
