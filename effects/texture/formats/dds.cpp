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
//
// Its uncompressed reader takes 24- and 32-bit pixels as bytes blue, green,
// red (and alpha) and 8-bit ones as grey whatever the masks say, and knows
// three 16-bit layouts; it reads no luminance or alpha-only file at all. So
// every uncompressed layout but those bytes is read here by its masks, each
// channel scaled to 8 bits to the nearest value, and handed on as 32-bit
// rows of those bytes; luminance (with or without alpha) and alpha alone
// become grey.
#include <cstring>

#include "texture/formats/put_bytes.h"
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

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

// One channel of an uncompressed pixel: its mask's contiguous bits (at most
// 16 of them) scaled to 0-255, rounded to the nearest value.
struct Channel {
  uint32_t mask = 0, shift = 0, max = 0;
  bool set(uint32_t m) {
    mask = m;
    if (m == 0) return true;  // absent: reads 0
    for (shift = 0; ((m >> shift) & 1) == 0; ++shift) {
    }
    max = m >> shift;
    return (max & (max + 1)) == 0 && max <= 0xffff;
  }
  uint8_t of(uint32_t pixel) const {
    if (max == 0) return 0;
    return uint8_t((((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

constexpr uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;

// The uncompressed top level at `at`, rows of `row` bytes, as 32-bit rows of
// bytes blue, green, red, alpha under a header that says so.
bool uncompressed(const Bytes &f, uint32_t width, uint32_t height, uint64_t row, Plan &plan) {
  const uint32_t format_flags = f.le32(80), bits = f.le32(88);
  const uint32_t masks[4] = {f.le32(92), f.le32(96), f.le32(100), f.le32(104)};
  Channel red, green, blue, alpha;
  const bool rgb = (format_flags & kRgb) != 0, luminance = !rgb && (format_flags & kLuminance) != 0;
  const bool alpha_only = !rgb && !luminance && (format_flags & kAlpha) != 0;
  if (!rgb && !luminance && !alpha_only) return refuse("pixel format kind", 80);
  if (!red.set(alpha_only ? 0 : masks[0]) || !alpha.set(format_flags & (kAlphaPixels | kAlpha) ? masks[3] : 0))
    return refuse("red or alpha mask not contiguous", 92);
  if (rgb && (!green.set(masks[1]) || !blue.set(masks[2]))) return refuse("green or blue mask not contiguous", 96);
  if (alpha_only ? alpha.mask == 0 : red.mask == 0) return refuse("no colour mask", 92);
  const uint64_t all = uint64_t{red.mask} | green.mask | blue.mask | alpha.mask;
  if ((red.mask & green.mask) || (red.mask & blue.mask) || (green.mask & blue.mask) ||
      ((red.mask | green.mask | blue.mask) & alpha.mask) || (bits < 32 && all >> bits != 0))
    return refuse("masks overlap or exceed the bits", 92);
  const Channel &grey = alpha_only ? alpha : red;

  const uint64_t step = bits / 8;
  std::vector<uint8_t> &out = plan.bytes;
  out.assign(f.data, f.data + 128);
  put_le32(out.data() + 8, f.le32(8) | 0x8);  // the pitch is given
  put_le32(out.data() + 20, width * 4);
  put_le32(out.data() + 80, kRgb | kAlphaPixels);
  put_le32(out.data() + 84, 0);
  put_le32(out.data() + 88, 32);
  put_le32(out.data() + 92, 0x00ff0000);
  put_le32(out.data() + 96, 0x0000ff00);
  put_le32(out.data() + 100, 0x000000ff);
  put_le32(out.data() + 104, 0xff000000);
  out.reserve(static_cast<size_t>(128 + uint64_t{width} * height * 4));
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t *in = f.data + 128 + y * row;
    for (uint64_t x = 0; x < width; ++x, in += step) {
      uint32_t p = 0;
      for (uint64_t i = 0; i < step; ++i) p |= uint32_t{in[i]} << (8 * i);
      if (rgb) {
        out.insert(out.end(), {blue.of(p), green.of(p), red.of(p)});
      } else {
        const uint8_t v = grey.of(p);
        out.insert(out.end(), {v, v, v});
      }
      out.push_back(alpha.mask != 0 && !alpha_only ? alpha.of(p) : 255);
    }
  }
  plan.rewritten = true;
  plan.decoded_bits = 32;
  return true;
}

}  // namespace

bool read_dds(const Bytes &f, Plan &plan) {
  if (f.size < 128) return refuse("header cut short", 0);
  const uint32_t flags = f.le32(8), height = f.le32(12), width = f.le32(16), pitch = f.le32(20);
  const uint32_t format_flags = f.le32(80), fourcc = f.le32(84), bits = f.le32(88);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return refuse("size", 12);
  constexpr uint32_t kPitch = 0x8;
  plan.width = width;
  plan.height = height;
  if ((format_flags & kRgb) || !(format_flags & kFourCC)) {  // RGB first, as the decoder asks
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return refuse("bits a pixel", 88);
    if (beyond_budget(width, height))
      return refuse("size empty or beyond the pixel budget", 12);  // the copy costs as much as the picture
    const uint64_t line = (uint64_t{width} * bits + 7) / 8;
    const uint64_t row = flags & kPitch ? pitch : line;
    if (row < line || !f.holds(128, (uint64_t{height} - 1) * row + line))
      return refuse("pitch or pixels cut short", 20);
    // Bytes blue, green, red (alpha) the decoder reads as they are.
    const bool bgr = (format_flags & kRgb) && f.le32(92) == 0xff0000 && f.le32(96) == 0xff00 && f.le32(100) == 0xff;
    if (bgr && (bits == 24 || bits == 32)) {
      plan.decoded_bits = bits;
      return true;
    }
    return uncompressed(f, width, height, row, plan);
  }
  const uint64_t columns = (uint64_t{width} + 3) / 4, block_rows = (uint64_t{height} + 3) / 4;
  uint64_t block = 0;
  switch (fourcc) {
    case 0x31545844: block = 8; break;   // "DXT1"
    case 0x33545844:                     // "DXT3"
    case 0x35545844: block = 16; break;  // "DXT5"
    default: return refuse("FourCC", 84);
  }
  const uint64_t data = columns * block_rows * block;
  if (!f.holds(128, data)) return refuse("blocks cut short", 128);
  plan.decoded_bits = 32;
  const uint32_t padded_width = static_cast<uint32_t>(columns * 4),
                 padded_height = static_cast<uint32_t>(block_rows * 4);
  if (padded_width > 0x7fffffff || padded_height > 0x7fffffff) return refuse("padded size", 12);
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
