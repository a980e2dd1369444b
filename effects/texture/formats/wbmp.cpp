// WBMP: a type (a multi-byte integer, 0 for the one defined type), a fixed
// header byte whose top bit announces extension headers, the width and the
// height as multi-byte integers, then one bit a pixel, rows padded to bytes.
// The decoder loops for ever when the file ends inside the extension headers.
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

bool integer(const Bytes &f, size_t &at, uint64_t &value) {
  value = 0;
  for (int i = 0; i < 5; ++i) {  // 35 bits cover any 32-bit value
    if (!f.holds(at, 1)) return refuse("number cut short", at);
    const uint32_t b = f.u8(at++);
    value = value << 7 | (b & 0x7f);
    if ((b & 0x80) == 0) return true;
  }
  return refuse("number longer than 35 bits", at);
}

}  // namespace

bool read_wbmp(const Bytes &f, Plan &plan) {
  size_t at = 0;
  uint64_t type = 0, width = 0, height = 0;
  if (!integer(f, at, type)) return false;
  if (type != 0 || !f.holds(at, 1)) return refuse("type", 0);
  bool more = (f.u8(at++) & 0x80) != 0;
  while (more) {
    // Each extension header: a byte whose top bit says another follows; type
    // 00 carries a multi-byte bit field, type 11 a parameter and a value of
    // the sizes its low bits give.
    if (!f.holds(at, 1)) return refuse("extension header cut short", at);
    const uint32_t b = f.u8(at++);
    more = (b & 0x80) != 0;
    if ((b & 0x60) == 0x00) {
      uint64_t field = 0;
      if (!integer(f, at, field)) return false;
    } else if ((b & 0x60) == 0x60) {
      const size_t skip = ((b & 0x70) >> 4) + (b & 0x0f);
      if (!f.holds(at, skip)) return refuse("extension parameter cut short", at);
      at += skip;
    }
  }
  // The decoder keeps 16 bits of each size.
  if (!integer(f, at, width) || !integer(f, at, height)) return false;
  if (width == 0 || height == 0 || width > 0xffff || height > 0xffff) return refuse("size", at);
  if (!f.holds(at, (width + 7) / 8 * height)) return refuse("pixels cut short", at);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 1;
  return true;
}

}  // namespace ofx::texture
