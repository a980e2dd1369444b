// PFM: "PF" (colour) or "Pf" (grey), width, height and a scale whose sign
// gives the byte order, then the rows of 32-bit floats, bottom row first.
// The decoder takes the first row for the top one, so it is handed a copy
// with the rows in the other order.
#include "texture/formats/readers.h"
#include "texture/refusal.h"
#include "texture/formats/text.h"

namespace ofx::texture {

bool read_pfm(const Bytes &f, Plan &plan) {
  const size_t size = f.size;
  if (size < 3 || f.u8(0) != 'P' || (f.u8(1) != 'F' && f.u8(1) != 'f')) return refuse("magic", 0);
  size_t at = 2;
  uint32_t value[2] = {0, 0};
  for (uint32_t &v : value) {
    while (at < size && is_space(f.data[at])) ++at;
    if (!small_number(f, at, v)) return refuse("size number", at);
  }
  if (value[0] == 0 || value[1] == 0 || value[0] > kLargestSide || value[1] > kLargestSide) return refuse("size", 2);
  // The scale: an optional sign, digits and a point, then one whitespace byte.
  while (at < size && is_space(f.data[at])) ++at;
  if (at < size && f.data[at] == '-') ++at;
  size_t digits = 0;
  while (at < size && (is_digit(f.data[at]) || f.data[at] == '.')) ++at, ++digits;
  if (digits == 0 || digits > 32 || !f.holds(at, 1) || !is_space(f.u8(at))) return refuse("scale", at);
  ++at;
  const uint64_t channels = f.u8(1) == 'F' ? 3 : 1;
  if (beyond_budget(value[0], value[1]))
    return refuse("size empty or beyond the pixel budget", 2);  // the copy costs as much as the picture
  const uint64_t row = uint64_t{value[0]} * channels * 4;
  if (!f.holds(at, row * value[1])) return refuse("pixels cut short", at);
  std::vector<uint8_t> &out = plan.bytes;
  out.reserve(static_cast<size_t>(at + row * value[1]));
  out.assign(f.data, f.data + at);
  for (uint64_t y = value[1]; y-- > 0;) out.insert(out.end(), f.data + at + y * row, f.data + at + (y + 1) * row);
  plan.rewritten = true;
  plan.width = value[0];
  plan.height = value[1];
  plan.decoded_bits = static_cast<uint32_t>(32 * channels);
  return true;
}

}  // namespace ofx::texture
