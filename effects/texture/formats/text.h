// Number and space rules of the text-based formats (netpbm, PFM, HDR, XBM,
// XPM), as their FreeImage decoders read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texture/image_bytes.h"

namespace ofx::texture {

inline bool is_space(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

// A decimal number of at most 9 digits at `at` (advanced past it): the
// decoders read them into an int without an overflow check.
inline bool small_number(const Bytes &f, size_t &at, uint32_t &value) {
  value = 0;
  size_t digits = 0;
  for (; at < f.size && is_digit(f.data[at]); ++at, ++digits) {
    if (digits == 9) return false;
    value = value * 10 + (f.data[at] - '0');
  }
  return digits > 0;
}

// The largest width or height a text header may give: GL takes no more, and
// the decoders multiply these with channel counts in int arithmetic.
constexpr uint32_t kLargestSide = 65535;

}  // namespace ofx::texture
