// Radiance RGBE: "#?" and a program name, header lines up to an empty line,
// then the resolution line and the scanlines: flat 4-byte pixels, or per
// scanline a 2 2 w w mark and each channel's run-length packets. Only the
// standard orientation "-Y h +X w" is taken: the decoder swaps the two
// numbers of the other one it knows, and reads both with sscanf("%d"), which
// long numbers overflow. It counts whole reads, not bytes, so every
// scanline is walked here: a short one would show the decoder's buffer.
#include <cstring>

#include "texture/formats/readers.h"
#include "texture/refusal.h"
#include "texture/formats/text.h"

namespace ofx::texture {
namespace {

// The scanlines from `at` as the decoder reads them.
bool scanlines_ok(const Bytes &f, uint64_t at, uint64_t width, uint64_t height) {
  if (width < 8 || width > 0x7fff) return f.holds(at, width * height * 4) || refuse("pixels cut short", at);
  for (uint64_t y = 0; y < height; ++y) {
    if (!f.holds(at, 4)) return refuse("scanline cut short", at);
    if (f.u8(at) != 2 || f.u8(at + 1) != 2 || (f.u8(at + 2) & 0x80)) {
      return f.holds(at, (height - y) * width * 4) || refuse("pixels cut short", at);  // flat from here on
    }
    if ((f.u8(at + 2) << 8 | f.u8(at + 3)) != width) return refuse("scanline width", at + 2);
    at += 4;
    for (int channel = 0; channel < 4; ++channel) {
      for (uint64_t out = 0; out < width;) {
        if (!f.holds(at, 2)) return refuse("run cut short", at);
        const uint32_t n = f.u8(at);
        const uint64_t count = n > 128 ? n - 128 : n;
        if (count == 0 || count > width - out) return refuse("run past the scanline", at);
        const uint64_t bytes = n > 128 ? 2 : 1 + count;
        if (!f.holds(at, bytes)) return refuse("run cut short", at);
        at += bytes;
        out += count;
      }
    }
  }
  return true;
}

}  // namespace

bool read_hdr(const Bytes &f, Plan &plan) {
  const uint8_t *data = f.data;
  const size_t size = f.size;
  if (size < 2 || f.u8(0) != '#' || f.u8(1) != '?') return refuse("signature", 0);
  // The decoder reads lines of at most 255 bytes and a newline into a
  // 256-byte buffer (a longer one is left without its terminator, which it
  // then copies); a line starting with a newline or a NUL ends the header.
  size_t at = 0;
  bool blank = false;
  while (at < size && !blank) {
    const size_t start = at;
    while (at < size && f.data[at] != '\n') ++at;
    if (at >= size || at - start >= 255) return refuse("header line longer than 255 bytes or without its end", start);
    blank = at == start || f.data[start] == 0;
    ++at;  // past the newline
  }
  if (!blank) return refuse("header without a blank line", at);
  static const char kY[] = "-Y ", kX[] = " +X ";
  if (!f.holds(at, 3) || std::memcmp(data + at, kY, 3) != 0) return refuse("resolution string", at);
  at += 3;
  uint32_t height = 0, width = 0;
  if (!small_number(f, at, height) || !f.holds(at, 4) || std::memcmp(data + at, kX, 4) != 0)
    return refuse("resolution string", at);
  at += 4;
  if (!small_number(f, at, width)) return refuse("resolution string", at);
  if (width == 0 || height == 0 || width > 32767 || height > 32767 || at >= size || f.data[at] != '\n')
    return refuse("size or resolution string", at);
  if (beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", at);
  if (!scanlines_ok(f, at + 1, width, height)) return false;
  plan.width = width;
  plan.height = height;
  plan.decoded_bits = 96;  // three floats
  return true;
}

}  // namespace ofx::texture
