// X bitmap: "#define <name>_width" and "_height" lines, then a line opening
// the C array ("static char", "static unsigned char" or, for X10,
// "static short"), then hex values. The decoder's byte reader never reports
// the end of the file, so a file with fewer values than the picture needs
// keeps it reading for ever: the values are scanned as it scans them.
#include <string_view>

#include "texture/formats/readers.h"
#include "texture/refusal.h"
#include "texture/formats/text.h"

namespace ofx::texture {

bool read_xbm(const Bytes &f, Plan &plan) {
  const uint8_t *data = f.data;
  const size_t size = f.size;
  int64_t width = -1, height = -1;
  int version = 0;
  size_t at = 0;
  while (at < size && version == 0) {
    const size_t start = at;
    while (at < size && f.data[at] != '\n') ++at;
    const size_t end = at;
    ++at;
    if (end - start >= 511) return refuse("line longer than 510 bytes", start);  // longer than the decoder's line
    // The decoder's sscanf sees each line up to its first NUL.
    std::string_view line(reinterpret_cast<const char *>(data + start), end - start);
    line = line.substr(0, line.find('\0'));
    // The decoder matches lines with sscanf: a space in its pattern takes
    // any run of whitespace, none included.
    size_t pos = 0;
    auto skip_space = [&]() {
      while (pos < line.size() && is_space(static_cast<uint8_t>(line[pos]))) ++pos;
    };
    auto literal = [&](std::string_view pattern) {
      pos = 0;
      for (const char c : pattern) {
        if (c == ' ') {
          skip_space();
        } else {
          if (pos >= line.size() || line[pos] != c) return false;
          ++pos;
        }
      }
      return true;
    };
    auto token = [&]() {
      skip_space();
      const size_t start = pos;
      while (pos < line.size() && !is_space(static_cast<uint8_t>(line[pos]))) ++pos;
      return line.substr(start, pos - start);
    };
    if (literal("#define ")) {
      const std::string_view name = token();
      if (name.empty()) continue;
      skip_space();
      // The value the decoder takes with %d; it stores -1 as "not given" and
      // other negative values as sizes, so only plain digits pass.
      size_t digits = 0;
      int64_t value = 0;
      for (; pos < line.size() && is_digit(static_cast<uint8_t>(line[pos])); ++pos, ++digits) {
        if (digits == 5) return refuse("size of more than 5 digits", start + pos);
        value = value * 10 + (line[pos] - '0');
      }
      if (digits == 0) return refuse("size without digits", start + pos);
      // The name's last part after '_' says which size the number is.
      const size_t underscore = name.rfind('_');
      const std::string_view which = underscore == std::string_view::npos ? name : name.substr(underscore + 1);
      if (which == "width") width = value;
      if (which == "height") height = value;
      continue;
    }
    if (literal("static short ") && !token().empty()) version = 10;
    else if (literal("static char ") && !token().empty()) version = 11;
    else if (literal("static unsigned char ") && !token().empty()) version = 11;
  }
  if (version == 0 || width <= 0 || height <= 0 || beyond_budget(uint64_t(width), uint64_t(height)))
    return refuse("no declaration, or size", at);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 1;
  const int64_t padding = version == 10 && width % 16 >= 1 && width % 16 <= 8 ? 1 : 0;
  const int64_t needed = ((width + 7) / 8 + padding) * height;
  auto hex = [](uint32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  int64_t got = 0;
  if (version == 10) {
    // Each value: an 'x' and four hex digits, two bytes.
    while (got < needed) {
      while (at < size && f.data[at] != 'x') ++at;
      if (!f.holds(at, 5)) return refuse("values short of the picture", at);
      for (int i = 1; i <= 4; ++i)
        if (!hex(f.u8(at + i))) return refuse("value not 4 hex digits", at);  // a syntax error ends the decoder
      at += 5;
      got += 2;
    }
    return true;
  }
  auto digit = [](uint32_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
  while (got < needed) {
    while (at < size && !hex(f.data[at])) ++at;
    if (at >= size) return refuse("values short of the picture", at);
    // Digits, and an 'x' after a leading 0, up to the first other byte; a
    // value past a byte or a misplaced 'x' ends the decoder with an error.
    uint32_t value = digit(f.data[at]);
    for (++at;; ++at) {
      if (at >= size) return refuse("value without its end", at);
      const uint32_t c = f.data[at];
      if (hex(c)) {
        value = value << 4 | digit(c);
        if (value >= 256) return refuse("value beyond a byte", at);  // an error of the decoder
      } else if (c == 'x' || c == 'X') {
        if (value != 0) return refuse("misplaced x", at);
      } else {
        break;
      }
    }
    ++got;
  }
  return true;
}

}  // namespace ofx::texture
