// XPM: a C array of strings: "width height colours chars-per-pixel", one
// string per colour (its characters, then keys such as "c #rrggbb"), then one
// string per row. The decoder copies chars-per-pixel bytes from a colour
// string before it checks its length (and then leaks it), reads each row
// for the full width however short its string is, and copies an unknown
// colour's string into a fixed message buffer.
#include <cstring>
#include <string>

#include "texture/formats/readers.h"
#include "texture/refusal.h"
#include "texture/formats/text.h"

namespace ofx::texture {

bool read_xpm(const Bytes &f, Plan &plan) {
  const uint8_t *data = f.data;
  const size_t size = f.size;
  size_t at = 0;
  auto next_string = [&](size_t &length) {
    while (at < size && f.data[at] != '"') ++at;
    if (at >= size) return refuse("string missing", at);
    const size_t start = ++at;
    while (at < size && f.data[at] != '"') ++at;
    if (at >= size) return refuse("string without its closing quote", start - 1);
    length = at - start;
    // The decoder copies strings as C strings: a NUL cuts one short.
    if (std::memchr(data + start, 0, length) != nullptr) return refuse("NUL in a string", start);
    ++at;
    return true;
  };
  // The decoder looks for the array's opening brace, then reads strings.
  while (at < size && f.data[at] != '{') ++at;
  size_t length = 0;
  if (!next_string(length)) return false;
  const size_t info = at - length - 1;
  size_t p = info;
  uint32_t v[4] = {0, 0, 0, 0};
  for (uint32_t &x : v) {
    while (p < info + length && (f.data[p] == ' ' || f.data[p] == '\t')) ++p;
    if (!small_number(f, p, x)) return refuse("values line", info);
  }
  const uint64_t width = v[0], height = v[1], colours = v[2], cpp = v[3];
  if (width == 0 || height == 0 || colours == 0 || cpp == 0 || cpp > 8 || width > kLargestSide ||
      height > kLargestSide || colours > 65536 || beyond_budget(width, height))
    return refuse("size, colours or characters a pixel", info);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 24;
  for (uint64_t i = 0; i < colours; ++i) {
    if (!next_string(length)) return false;
    if (length < cpp) return refuse("colour shorter than a pixel", at - 1 - length);
    // The colour value after the " c " key: the decoder cuts a colour name
    // at a space followed by a word of one or two letters, looking three
    // bytes past the space, which must therefore lie within the string.
    std::string keys(reinterpret_cast<const char *>(data + at - 1 - length + cpp), length - cpp);
    for (char &c : keys) c = c == '\t' ? ' ' : c;
    const size_t key = keys.find(" c ");
    if (key == std::string::npos) return refuse("colour without a c key", at - 1 - length);
    size_t value = key + 3;
    while (value < keys.size() && keys[value] == ' ') ++value;
    if (value < keys.size() && keys[value] == '#') continue;
    // A colour name it does not know is quoted, whole string and all, into
    // a 256-byte message buffer.
    if (length > 200) return refuse("unknown colour name longer than 200 bytes", at - 1 - length);
    for (size_t space = keys.find(' ', value); space != std::string::npos; space = keys.find(' ', space + 1))
      if (space + 3 > keys.size()) return refuse("colour name cut short after a space", at - 1 - length);
  }
  for (uint64_t y = 0; y < height; ++y) {
    if (!next_string(length)) return false;
    if (length < width * cpp) return refuse("pixel row short of the width", at - 1 - length);
  }
  return true;
}

}  // namespace ofx::texture
