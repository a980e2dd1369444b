// DDS: "DDS ", a 124-byte surface description with a 32-byte pixel format,
// then the top level: uncompressed rows (their pitch given or implied) or
// DXT1/3/5 blocks of 4 x 4 pixels. Sizes beyond 31 bits make the decoder ask
// for a negative array, which throws.
//
// Two faults of the decoder are mended in a canonical copy. It rounds DXT
// sizes down to whole blocks, dropping the last rows and columns, so the
// copy's header gives the padded size and the loader crops the picture back.
// It decodes DXT3 and DXT5 colour blocks whose first colour is not the
// larger in DXT1's three-colour mode (the fourth colour black), where these
// formats always use four colours: such blocks get their colours swapped and
// their indices mapped to match, which the four-colour mode then decodes to
// the same colours.
#include <cstring>

#include "texture/formats/readers.h"

namespace ofx::texture {
namespace {

void put_le32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A DXT3/5 block's colour half (8 bytes: two 565 colours, 16 2-bit indices)
// in the order the three-colour test of the decoder passes as four-colour.
void four_colour_order(uint8_t *colour) {
  const uint32_t c0 = colour[0] | colour[1] << 8, c1 = colour[2] | colour[3] << 8;
  if (c0 > c1) return;
  if (c0 == c1) {  // all four colours are c0
    std::memset(colour + 4, 0, 4);
    return;
  }
  // Swapped, colour 2 (two thirds c0) becomes colour 3 and the reverse.
  for (int i = 0; i < 2; ++i) std::swap(colour[i], colour[2 + i]);
  for (int i = 4; i < 8; ++i) colour[i] ^= 0x55;
}

}  // namespace

bool read_dds(const Bytes &f, Plan &plan) {
  if (f.size < 128) return false;
  const uint32_t flags = f.le32(8), height = f.le32(12), width = f.le32(16), pitch = f.le32(20);
  const uint32_t format_flags = f.le32(80), fourcc = f.le32(84), bits = f.le32(88);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
  constexpr uint32_t kPitch = 0x8, kFourCC = 0x4, kRgb = 0x40;
  plan.width = width;
  plan.height = height;
  if (format_flags & kRgb) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    const uint64_t line = (uint64_t{width} * bits + 7) / 8;
    const uint64_t row = flags & kPitch ? pitch : line;
    plan.decoded_bits = bits == 16 ? 24 : bits;
    return row >= line && f.holds(128, (uint64_t{height} - 1) * row + line);
  }
  if (!(format_flags & kFourCC)) return false;
  const uint64_t columns = (uint64_t{width} + 3) / 4, block_rows = (uint64_t{height} + 3) / 4;
  uint64_t block = 0;
  switch (fourcc) {
    case 0x31545844: block = 8; break;   // "DXT1"
    case 0x33545844:                     // "DXT3"
    case 0x35545844: block = 16; break;  // "DXT5"
    default: return false;
  }
  const uint64_t data = columns * block_rows * block;
  if (!f.holds(128, data)) return false;
  plan.decoded_bits = 32;
  const uint32_t padded_width = static_cast<uint32_t>(columns * 4),
                 padded_height = static_cast<uint32_t>(block_rows * 4);
  if (padded_width > 0x7fffffff || padded_height > 0x7fffffff) return false;
  const bool pad = padded_width != width || padded_height != height;
  if (!pad && block == 8) return true;

  std::vector<uint8_t> &out = plan.bytes;
  out.assign(f.data, f.data + 128 + data);
  plan.rewritten = true;
  if (pad) {
    put_le32(out.data() + 12, padded_height);
    put_le32(out.data() + 16, padded_width);
    plan.width = padded_width;
    plan.height = padded_height;
    plan.crop_width = width;
    plan.crop_height = height;
  }
  if (block == 16)
    for (uint64_t at = 128; at < 128 + data; at += 16) four_colour_order(out.data() + at + 8);
  return true;
}

}  // namespace ofx::texture
