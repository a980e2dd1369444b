// One output row from one 24- or 32-bit scanline: the pixels in reverse order,
// red, green, blue, and alpha from the colour key. A plain loop, and loops
// chosen by the processor policy (frame/cpu.h) that move four pixels a step
// with one SSSE3 byte shuffle, or eight with AVX2 (two groups of four, one in
// each 128-bit lane).

#include "frame/cpu.h"
#include "texture/image.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#  define OFX_ROWS_SSSE3 1
#  include <immintrin.h>
#endif

namespace ofx::texture::rows {

void plain(uint8_t *out, const BYTE *scanline, uint32_t count, unsigned step) {
  const BYTE *p = scanline + static_cast<size_t>(count - 1) * step;
  for (uint32_t x = 0; x < count; ++x, p -= step, out += 4) {
    const uint8_t r = p[FI_RGBA_RED], g = p[FI_RGBA_GREEN], b = p[FI_RGBA_BLUE];
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = (r | g | b) != 0 ? 255 : 0;  // black is the transparent colour key
  }
}

#if OFX_ROWS_SSSE3

// The shuffles below take blue at the pixel's lowest byte.
static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_GREEN == 1 && FI_RGBA_RED == 2, "little-endian FreeImage byte order");

namespace {

// Red, green, blue from four source pixels, last one first, alpha byte zero
// (a shuffle index with the top bit set gives 0). Pixel k of the group sits
// at byte 4k for 32 bits; for 24 bits the load starts 4 bytes early (see
// below), so pixel k sits at byte 4 + 3k.
alignas(16) constexpr int8_t kReverse32[16] = {14, 13, 12, -128, 10, 9, 8, -128, 6, 5, 4, -128, 2, 1, 0, -128};
alignas(16) constexpr int8_t kReverse24[16] = {15, 14, 13, -128, 12, 11, 10, -128, 9, 8, 7, -128, 6, 5, 4, -128};

// Alpha 255 unless all of red, green and blue are zero: the alpha byte is
// zero after the shuffle, so a whole pixel compares equal to zero exactly
// when it is black.
__attribute__((target("ssse3"))) inline __m128i keyed(__m128i rgb) {
  const __m128i black = _mm_cmpeq_epi32(rgb, _mm_setzero_si128());
  return _mm_or_si128(rgb, _mm_andnot_si128(black, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

__attribute__((target("ssse3"))) void ssse3_rows(uint8_t *out, const BYTE *scanline, uint32_t count, unsigned step) {
  // Groups of four source pixels from the right edge down; `top` is one past
  // the group's last pixel. Every load stays inside the scanline's pixels: a
  // 32-bit group is 16 bytes; a 24-bit group is 12, loaded with the 4 bytes
  // before it, so the group must start at the third pixel or later.
  uint32_t top = count;
  if (step == 4) {
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(kReverse32));
    for (; top >= 4; top -= 4, out += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(scanline + (top - 4) * size_t{4}));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), keyed(_mm_shuffle_epi8(v, order)));
    }
  } else {
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(kReverse24));
    for (; top >= 6; top -= 4, out += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(scanline + (top - 4) * size_t{3} - 4));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), keyed(_mm_shuffle_epi8(v, order)));
    }
  }
  if (top > 0) plain(out, scanline, top, step);
}

__attribute__((target("avx2"))) inline __m256i keyed(__m256i rgb) {
  const __m256i black = _mm256_cmpeq_epi32(rgb, _mm256_setzero_si256());
  return _mm256_or_si256(rgb, _mm256_andnot_si256(black, _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
}

// The same groups as ssse3_rows, two at a time: the upper group in the low
// lane (it comes first in the output), the one below it in the high lane.
__attribute__((target("avx2"))) void avx2_rows(uint8_t *out, const BYTE *scanline, uint32_t count, unsigned step) {
  uint32_t top = count;
  const bool wide = step == 4;
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(wide ? kReverse32 : kReverse24)));
  // Where the group of the four pixels below `end` is loaded from.
  auto group = [&](uint32_t end) {
    return reinterpret_cast<const __m128i *>(wide ? scanline + (end - 4) * size_t{4}
                                                  : scanline + (end - 4) * size_t{3} - 4);
  };
  for (; top >= (wide ? 8u : 10u); top -= 8, out += 32) {
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(group(top))),
                                              _mm_loadu_si128(group(top - 4)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), keyed(_mm256_shuffle_epi8(v, order)));
  }
  // The compiler clears the upper halves before a return, not before this
  // tail call: without it the SSSE3 loop, and the caller after it, would run
  // with the state dirty.
  _mm256_zeroupper();
  ssse3_rows(out, scanline, top, step);
}

}  // namespace

#endif

RowConversion choose() {
  static constexpr cpu::Option<RowConversion> options[] = {
#if OFX_ROWS_SSSE3
    {cpu::Level::avx2, avx2_rows},
    {cpu::Level::ssse3, ssse3_rows},
#endif
    {cpu::Level::plain, plain},
  };
  return cpu::choose(options);
}

}  // namespace ofx::texture::rows
