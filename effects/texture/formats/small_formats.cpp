// Formats of one fixed size, and WebP, whose headers are read here: none has
// a decoder that needs more than its data to be all there.
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

// Koala Painter (C64): an optional two-byte load address 0x6000, then 10001
// bytes the decoder reads whole into a fixed record; a shorter file leaves
// the record's stack bytes in the picture.
bool read_koala(const Bytes &f, Plan &plan) {
  const bool load_address = f.size >= 2 && f.u8(0) == 0x00 && f.u8(1) == 0x60;
  if (f.size < (load_address ? 10003u : 10001u)) return refuse("file shorter than its record", 0);
  plan.width = 320;
  plan.height = 200;
  plan.decoded_bits = 4;
  return true;
}

// Kodak Photo CD: the base picture of 768 x 512 at 0x30000, in pairs of
// luminance rows and a chroma row.
bool read_pcd(const Bytes &f, Plan &plan) {
  if (!f.holds(0, 0x30000 + uint64_t{768} * 3 * 256)) return refuse("file shorter than its base picture", 0);
  plan.width = 768;
  plan.height = 512;
  plan.decoded_bits = 24;
  return true;
}

// WebP: RIFF, its size, "WEBP", then a VP8 (lossy), VP8L (lossless) or VP8X
// (extended) chunk that gives the canvas size.
//
// The decoder shows an animation's first frame (ANMF) by itself, at its own
// size. That is the animation's first picture when the frame covers the
// canvas; a smaller one leaves the rest of the canvas to a background
// colour players choose differently (the file's, or transparent), and is
// refused; so is a first frame with alpha blended over that background,
// which shows through where the frame is transparent.
bool read_webp(const Bytes &f, Plan &plan) {
  if (f.size < 30 || f.be32(0) != 0x52494646 || f.be32(8) != 0x57454250) return refuse("RIFF header", 0);
  if (f.le32(4) + uint64_t{8} > f.size) return refuse("RIFF size", 4);
  const uint32_t chunk = f.be32(12);
  uint64_t width = 0, height = 0;
  if (chunk == 0x56503858) {  // VP8X: flags, 24-bit sizes less one
    width = (f.le32(24) & 0xffffff) + 1, height = (f.le32(27) & 0xffffff) + 1;
    if (f.u8(20) & 0x02) {  // an animation: its chunks up to the first frame
      const uint64_t end = f.le32(4) + uint64_t{8};
      uint64_t at = 12 + 8 + uint64_t{f.le32(16)};
      for (;;) {
        if (at + 8 > end) return refuse("no ANMF chunk", at);
        const uint64_t size = f.le32(at + 4);
        if (f.be32(at) == 0x414e4d46) {  // ANMF: x and y halved, sizes less one, all 24-bit
          if (size < 16 || !f.holds(at + 8, 16)) return refuse("ANMF length", at);
          const uint64_t x = f.le32(at + 8) & 0xffffff, y = f.le32(at + 11) & 0xffffff;
          const uint64_t w = (f.le32(at + 14) & 0xffffff) + 1, h = (f.le32(at + 17) & 0xffffff) + 1;
          if (x != 0 || y != 0 || w != width || h != height) return refuse("first frame other than the canvas", at + 8);
          // Blended (flag bit 1 clear), with an alpha chunk or VP8L's
          // alpha-is-used bit.
          const uint64_t image = at + 8 + 16;
          const bool alpha =
              f.be32(image) == 0x414c5048 || (f.be32(image) == 0x5650384c && (f.le32(image + 9) >> 28 & 1) != 0);
          if ((f.u8(at + 8 + 15) & 0x02) == 0 && alpha) return refuse("first frame blended with alpha", at + 8 + 15);
          break;
        }
        at += 8 + size + (size & 1);
      }
    }
  } else if (chunk == 0x56503820) {  // VP8: a key frame's start code, 14-bit sizes
    if (f.u8(23) != 0x9d || f.u8(24) != 0x01 || f.u8(25) != 0x2a) return refuse("VP8 start code", 23);
    width = f.le16(26) & 0x3fff, height = f.le16(28) & 0x3fff;
  } else if (chunk == 0x5650384c) {  // VP8L: a signature byte, 14-bit sizes less one
    if (f.u8(20) != 0x2f) return refuse("VP8L signature", 20);
    const uint32_t v = f.le32(21);
    width = (v & 0x3fff) + 1, height = ((v >> 14) & 0x3fff) + 1;
  } else {
    return refuse("chunk type", 12);
  }
  if (beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", 24);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 32;
  return true;
}

}  // namespace ofx::texture
