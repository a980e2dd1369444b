// Netpbm P1-P6: the magic, then the decimal width, height and (but for
// bitmaps) maximum value, then the samples: text, or binary rows for P4-P6.
// The numbers are read as the decoder reads them: it skips any byte that is
// not a digit, and # comments up to a newline, takes digits into an int
// without an overflow check, and eats the byte after the last number. Its
// binary reader runs past a short file; its text reader stops at the end of
// the file, but every sample is still counted here, so that the cost of a
// text picture is known from what the file holds.
#include "texture/formats/readers.h"
#include "texture/formats/text.h"

namespace ofx::texture {
namespace {

// Skips to the next number as the decoder does: false at the end of the file.
bool next_number(const Bytes &f, size_t &at) {
  for (;;) {
    if (at >= f.size) return false;
    if (f.data[at] == '#') {
      while (at < f.size && f.data[at] != '\n') ++at;
      continue;  // the newline is skipped as a non-digit
    }
    if (is_digit(f.data[at])) return true;
    ++at;
  }
}

}  // namespace

bool read_pnm(const Bytes &f, Plan &plan) {
  if (f.size < 3 || f.u8(0) != 'P' || f.u8(1) < '1' || f.u8(1) > '6') return false;
  const uint32_t kind = f.u8(1) - '0';
  const int fields = kind == 1 || kind == 4 ? 2 : 3;
  uint32_t value[3] = {0, 0, 1};
  size_t at = 2;
  for (int i = 0; i < fields; ++i) {
    if (!next_number(f, at) || !small_number(f, at, value[i]) || at >= f.size) return false;
    ++at;  // the byte that ended the number
  }
  const uint64_t width = value[0], height = value[1], maxval = value[2];
  if (width > kLargestSide || height > kLargestSide || maxval == 0 || maxval > 65535) return false;
  if (beyond_budget(width, height)) return false;
  const uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = kind == 1 || kind == 4 ? 1 : static_cast<uint32_t>(channels * (maxval > 255 ? 16 : 8));
  if (kind >= 4) {
    const uint64_t sample = maxval > 255 ? 2 : 1;
    const uint64_t row = kind == 4 ? (width + 7) / 8 : width * sample * channels;
    return f.holds(at, row * height);
  }
  // Text samples, each a number.
  for (uint64_t n = width * height * channels; n > 0; --n) {
    uint32_t sample = 0;
    if (!next_number(f, at) || !small_number(f, at, sample)) return false;
    // A bitmap's samples are single digits 0 and 1; the decoder reads
    // "0110" as one number, so such a file is not the picture it shows.
    if (kind == 1 && sample > 1) return false;
  }
  return true;
}

}  // namespace ofx::texture
