// Rescaling RGBA pictures to the power-of-two sizes that gluBuild2DMipmaps
// makes of them, with GLU's own box filter, so that GLU is only ever handed a
// picture it takes as it is.
#pragma once

#include <cstdint>

namespace ofx::texture {

// The power of two GLU rounds a side of `value` (at least 1) to: the nearest
// one, where 1.5 x 2^k rounds up (3 -> 4, 5 -> 4, 6 -> 8, 12 -> 16).
int32_t glu_nearest_power(int32_t value);

// Resamples `in` (in_width x in_height RGBA, rows packed) into `out`
// (out_width x out_height RGBA, rows packed), every output texel the
// area-weighted mean of the input texels its box covers, in the arithmetic of
// GLU's rescale, step for step: where GLU's result is right this is the same
// byte for byte. GLU goes wrong where a side keeps its length, or is exactly
// halved while the other side is not: the box's far edge then lies on the
// texel past the last one, with weight 0. GLU reads that texel (one past the
// end of the picture, in the last row) and, in height, moves the edge back a
// whole row instead, which gives the last output row no area at all: black.
// Here that texel counts as nothing and is never read, so nothing outside `in`
// is touched. Every size must be at least 1.
void scale_like_glu(const uint8_t *in, int32_t in_width, int32_t in_height, uint8_t *out, int32_t out_width,
                    int32_t out_height);

}  // namespace ofx::texture
