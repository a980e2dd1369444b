// Netpbm P1-P6: the magic, then the decimal width, height and (but for
// bitmaps) maximum value, then the samples: text, or binary rows for P4-P6.
// The numbers are read as the decoder reads them: it skips any byte that is
// not a digit, and # comments up to a newline, takes digits into an int
// without an overflow check, and eats the byte after the last number. Its
// binary reader runs past a short file; its text reader stops at the end of
// the file, but every sample is still counted here, so that the cost of a
// text picture is known from what the file holds. Text bitmaps and samples
// of a maxval other than 255 and 65535 are handed on in a canonical copy
// (below).
#include <string>

#include "texture/formats/readers.h"
#include "texture/refusal.h"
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
  if (f.size < 3 || f.u8(0) != 'P' || f.u8(1) < '1' || f.u8(1) > '6') return refuse("magic", 0);
  const uint32_t kind = f.u8(1) - '0';
  const int fields = kind == 1 || kind == 4 ? 2 : 3;
  uint32_t value[3] = {0, 0, 1};
  size_t at = 2;
  for (int i = 0; i < fields; ++i) {
    if (!next_number(f, at) || !small_number(f, at, value[i]) || at >= f.size) return refuse("header number", at);
    ++at;  // the byte that ended the number
  }
  const uint64_t width = value[0], height = value[1], maxval = value[2];
  if (width > kLargestSide || height > kLargestSide || maxval == 0 || maxval > 65535)
    return refuse("size or maxval", 2);
  if (beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", 2);
  const uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
  const uint64_t samples = width * height * channels;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = kind == 1 || kind == 4 ? 1 : static_cast<uint32_t>(channels * (maxval > 255 ? 16 : 8));
  if (kind == 4) return f.holds(at, (width + 7) / 8 * height) || refuse("rows cut short", at);

  std::vector<uint8_t> &out = plan.bytes;
  if (kind == 1) {
    // Samples are the characters 0 and 1, spaces between them optional, which
    // the decoder does not know: it reads "0110" as one number. The copy is
    // the same bitmap in binary rows (P4), a set bit black as in the text.
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    const uint64_t row = (width + 7) / 8;
    out.assign(header.begin(), header.end());
    out.resize(static_cast<size_t>(header.size() + row * height), 0);
    uint8_t *bits = out.data() + header.size();
    for (uint64_t n = 0; n < width * height; ++at) {
      if (at >= f.size) return refuse("samples cut short", at);
      const uint32_t c = f.data[at];
      if (c == '#') {
        while (at < f.size && f.data[at] != '\n') ++at;
        continue;
      }
      if (is_space(c)) continue;
      if (c != '0' && c != '1') return refuse("sample other than 0 or 1", at);
      const uint64_t y = n / width, x = n % width;
      if (c == '1') bits[y * row + x / 8] |= uint8_t(0x80 >> (x % 8));
      ++n;
    }
    plan.rewritten = true;
    return true;
  }

  // Grey and colour samples. The decoder scales them by 255 / maxval
  // rounded down (and to 16 bits when maxval is above 255); a sample above
  // maxval wraps round. Samples of 255 or 65535 (the 16-bit rule then takes
  // the top 8 bits) are decoded as they are; any other maxval is rescaled
  // here to 8 bits, to the nearest value with halves up as netpbm rescales,
  // and handed on as binary rows (P5, P6) of maxval 255.
  const bool rescale = maxval != 255 && maxval != 65535;
  if (rescale) {
    const std::string header = std::string(channels == 3 ? "P6" : "P5") + "\n" + std::to_string(width) + " " +
                               std::to_string(height) + "\n255\n";
    out.assign(header.begin(), header.end());
    out.reserve(static_cast<size_t>(header.size() + samples));
  }
  const uint64_t sample_bytes = maxval > 255 ? 2 : 1;
  if (kind >= 4 && !f.holds(at, samples * sample_bytes)) return refuse("samples cut short", at);
  if (kind >= 4 && !rescale) return true;  // every byte is a sample the decoder reads right
  for (uint64_t n = samples; n > 0; --n) {
    uint32_t sample = 0;
    if (kind >= 4) {
      sample = sample_bytes == 2 ? f.be16(at) : f.u8(at);
      at += sample_bytes;
    } else if (!next_number(f, at) || !small_number(f, at, sample)) {
      return refuse("sample number", at);
    }
    if (sample > maxval) return refuse("sample above maxval", at);
    if (rescale) out.push_back(uint8_t((uint64_t{sample} * 255 + maxval / 2) / maxval));
  }
  if (rescale) {
    plan.rewritten = true;
    plan.decoded_bits = static_cast<uint32_t>(channels * 8);
  }
  return true;
}

}  // namespace ofx::texture
