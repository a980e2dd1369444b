// GLU's box filter for rescaling an RGBA picture, kept operation for
// operation (the same float products and sums in the same order, the same
// truncation to bytes) so that its output equals GLU's wherever GLU's is
// right; only the texels that GLU reads past an edge, or drops, are handled
// as the filter means them.
#include "texture/pow2_scale.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace ofx::texture {
namespace {

constexpr int kChannels = 4;

// A box edge in input texels: a whole part and a fraction in [0, 1], kept
// apart and stepped as GLU steps them (the fraction carries only once it
// exceeds 1, so an edge on a texel boundary may read (n, 1.0) or (n + 1, 0)).
struct Edge {
  int32_t whole;
  float part;
};

void step(Edge &e, int32_t whole, float part) {
  e.whole += whole;
  e.part += part;
  if (e.part > 1) {
    e.part -= 1.0f;
    e.whole++;
  }
}

// The input picture. GLU's boxes reach the column past its right edge and the
// row past its bottom edge, but only with weight 0: those count as nothing.
struct Picture {
  const uint8_t *texels;
  size_t row_bytes;
  int32_t width, height;

  const uint8_t *row(int32_t y) const { return y < height ? texels + static_cast<size_t>(y) * row_bytes : nullptr; }
};

// The four channels' sums side by side: each lane takes the same float
// operations in the same order as one channel's scalar sum, so the lanes hold
// exactly the scalar results (SSE2 rounds every operation to float, and
// nothing is fused).
using Totals = __m128;

// A texel's four bytes as floats.
inline __m128 texel_floats(const uint8_t *texel) {
  int32_t bytes;
  std::memcpy(&bytes, texel, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero));
}

// totals += texel x weight, the texel's bytes first converted to float.
inline void add(Totals &totals, const uint8_t *texel, float weight) {
  totals = _mm_add_ps(totals, _mm_mul_ps(texel_floats(texel), _mm_set1_ps(weight)));
}

// One row of a box: its first texel, the ones between, its last.
inline void add_row(Totals &totals, const uint8_t *row, Edge x0, Edge x1, bool last_inside, float weight) {
  add(totals, row + x0.whole * kChannels, weight * (1 - x0.part));
  for (int32_t x = x0.whole + 1; x < x1.whole; ++x) add(totals, row + x * kChannels, weight);
  if (last_inside) add(totals, row + x1.whole * kChannels, weight * x1.part);
}

// One output texel: the box from (x0, y0) to (x1, y1), summed in GLU's order
// (the box's first row, its last row, the side columns of the rows between,
// then the texels wholly inside), divided by the box's area. Leaving out a
// texel of weight 0 changes no sum.
void box(const Picture &in, Edge x0, Edge x1, Edge y0, Edge y1, float area, uint8_t *out) {
  Totals totals = _mm_setzero_ps();
  const uint8_t *first = in.row(y0.whole), *last = in.row(y1.whole);
  const bool right_inside = x1.whole < in.width;
  if (y1.whole > y0.whole && x1.whole > x0.whole) {
    add_row(totals, first, x0, x1, right_inside, 1 - y0.part);
    if (last != nullptr) add_row(totals, last, x0, x1, right_inside, y1.part);
    // GLU moves its side-column pointers one texel right on each of these
    // rows as well; it makes no difference while a box spans at most three
    // rows, which is every box of a side rounded to its nearest power of two.
    for (int32_t y = y0.whole + 1; y < y1.whole; ++y) {
      const uint8_t *left = in.row(y) + x0.whole * kChannels, *right = left + (x1.whole - x0.whole) * kChannels;
      const __m128 from_left = _mm_mul_ps(texel_floats(left), _mm_set1_ps(1 - x0.part));
      const __m128 from_right = right_inside ? _mm_mul_ps(texel_floats(right), _mm_set1_ps(x1.part)) : _mm_setzero_ps();
      totals = _mm_add_ps(totals, _mm_add_ps(from_left, from_right));
    }
  } else if (y1.whole > y0.whole) {  // one column
    const float column_weight = x1.part - x0.part;
    add(totals, first + x0.whole * kChannels, (1 - y0.part) * column_weight);
    for (int32_t y = y0.whole + 1; y < y1.whole; ++y) add(totals, in.row(y) + x0.whole * kChannels, column_weight);
    if (last != nullptr) add(totals, last + x0.whole * kChannels, column_weight * y1.part);
  } else if (x1.whole > x0.whole) {  // one row
    add_row(totals, first, x0, x1, right_inside, y1.part - y0.part);
  } else {  // inside one texel
    add(totals, first + x0.whole * kChannels, (y1.part - y0.part) * (x1.part - x0.part));
  }
  for (int32_t y = y0.whole + 1; y < y1.whole; ++y) {
    const uint8_t *row = in.row(y);
    for (int32_t x = x0.whole + 1; x < x1.whole; ++x) totals = _mm_add_ps(totals, texel_floats(row + x * kChannels));
  }
  // Truncated toward zero, as a float's conversion to a byte is; every mean
  // lies in [0, 256).
  __m128i bytes = _mm_cvttps_epi32(_mm_div_ps(totals, _mm_set1_ps(area)));
  bytes = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes);
  const int32_t texel = _mm_cvtsi128_si32(bytes);
  std::memcpy(out, &texel, 4);
}

// Each output texel the rounded mean of a 2 x 2 block, as GLU halves.
void halve(const uint8_t *in, int32_t in_width, uint8_t *out, int32_t out_width, int32_t out_height) {
  const size_t row = static_cast<size_t>(in_width) * kChannels;
  for (int32_t y = 0; y < out_height; ++y) {
    const uint8_t *top = in + 2 * static_cast<size_t>(y) * row;
    for (int32_t x = 0; x < out_width; ++x, top += 2 * kChannels, out += kChannels) {
      for (int k = 0; k < kChannels; ++k)
        out[k] = static_cast<uint8_t>((top[k] + top[k + kChannels] + top[row + k] + top[row + k + kChannels] + 2) / 4);
    }
  }
}

// How far one output texel reaches in input texels: whole and fraction.
Edge stride(int32_t in, int32_t out, float &ratio) {
  ratio = static_cast<float>(in) / static_cast<float>(out);
  const auto whole = static_cast<int32_t>(std::floor(ratio));
  return {whole, ratio - static_cast<float>(whole)};
}

}  // namespace

int32_t glu_nearest_power(int32_t value) {
  int32_t power = 1;
  for (auto v = static_cast<uint32_t>(value); v > 1; v >>= 1, power *= 2) {
    if (v == 3) return power * 4;
  }
  return power;
}

void scale_like_glu(const uint8_t *in, int32_t in_width, int32_t in_height, uint8_t *out, int32_t out_width,
                    int32_t out_height) {
  if (in_width == out_width * 2 && in_height == out_height * 2) {
    halve(in, in_width, out, out_width, out_height);
    return;
  }
  float ratio_x = 0, ratio_y = 0;
  const Edge dx = stride(in_width, out_width, ratio_x), dy = stride(in_height, out_height, ratio_y);
  const float area = ratio_x * ratio_y;
  const Picture picture{in, static_cast<size_t>(in_width) * kChannels, in_width, in_height};
  Edge y0{0, 0}, y1 = dy;
  for (int32_t y = 0; y < out_height; ++y) {
    Edge x0{0, 0}, x1 = dx;
    for (int32_t x = 0; x < out_width; ++x, out += kChannels) {
      box(picture, x0, x1, y0, y1, area, out);
      x0 = x1;
      step(x1, dx.whole, dx.part);
    }
    y0 = y1;
    step(y1, dy.whole, dy.part);
  }
}

}  // namespace ofx::texture
