// Image files byte by byte, and the pictures they hold: the one set of byte
// writers and picture helpers of the image tests, the image fuzz target, the
// benchmarks and the seed maker. No GoogleTest, GL or FreeImage here, so that
// every one of them can include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fxtest {

using File = std::vector<uint8_t>;

// --- Writers: each appends one field to the file.

inline void put_u8(File &b, uint32_t v) { b.push_back(uint8_t(v)); }
inline void put_le16(File &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put_le32(File &b, uint32_t v) {
  put_le16(b, v & 0xffff);
  put_le16(b, v >> 16);
}
inline void put_be16(File &b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void put_be32(File &b, uint32_t v) {
  put_be16(b, v >> 16);
  put_be16(b, v & 0xffff);
}
inline void put_f32le(File &b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put_le32(b, v);
}
inline void put(File &b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline void put(File &b, const File &more) { b.insert(b.end(), more.begin(), more.end()); }
inline void put_zeros(File &b, size_t n) { b.insert(b.end(), n, 0); }

// Overwrites a big-endian field in place (a chunk's CRC after a mutation).
inline void store_be32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline File text(std::string_view s) { return File(s.begin(), s.end()); }

// Bytes given as hex pairs, "(n)" standing for n zero bytes: files another
// tool wrote, quoted in a test.
inline File unhex(std::string_view s) {
  File b;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '(') {
      const size_t close = s.find(')', i);
      b.insert(b.end(), std::stoul(std::string(s.substr(i + 1, close - i - 1))), 0);
      i = close + 1;
    } else {
      b.push_back(uint8_t(std::stoul(std::string(s.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return b;
}

inline File read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return File(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline bool write_file(const std::string &path, const File &bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bool(f);
}

// --- Pictures

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};

// A picture as a viewer shows it: top row first, each row left to right.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> rgb;
  const Rgb &at(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

inline Picture picture(int width, int height, const std::function<Rgb(int, int)> &colour) {
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.rgb.push_back(colour(x, y));
  return p;
}

inline Picture grey(int width, int height, const std::vector<uint8_t> &levels) {
  Picture p{width, height, {}};
  for (uint8_t v : levels) p.rgb.push_back({v, v, v});
  return p;
}

// The client pixel copy a loaded picture gives: the 180-degree turn puts the
// top row first with each row running from the right edge; alpha is 0 for
// pure black (the colour key) and 255 for every other colour.
inline File texels(const Picture &p) {
  File out;
  out.reserve(size_t(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y)
    for (int x = p.width - 1; x >= 0; --x) {
      const Rgb c = p.at(x, y);
      out.insert(out.end(), {c.r, c.g, c.b, uint8_t(c.r | c.g | c.b ? 255 : 0)});
    }
  return out;
}

// Where a client copy `got` differs from the picture's: "" when it does not,
// else the first texel that differs and how many do.
inline std::string texel_difference(const uint8_t *got, const Picture &want) {
  const File expected = texels(want);
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < expected.size(); i += 4)
    if (std::memcmp(got + i, expected.data() + i, 4) != 0 && wrong++ == 0) first = i;
  if (wrong == 0) return "";
  auto rgba = [](const uint8_t *q) {
    return std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " + std::to_string(q[3]);
  };
  const size_t n = first / 4;
  return std::to_string(wrong) + " texels differ, the first (" + std::to_string(n % want.width) + ", " +
         std::to_string(n / want.width) + ") is " + rgba(got + first) + ", not " + rgba(expected.data() + first);
}

// A binary PPM ("P6", width, height, 255, RGB rows), as the fixture makers
// write a file's picture; an empty picture when the file is not one.
inline Picture read_ppm(const std::string &path) {
  const File f = read_file(path);
  Picture p;
  int maxval = 0, used = 0;
  const std::string head(f.begin(), f.begin() + std::min<size_t>(f.size(), 32));
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 || maxval != 255) return {};
  const size_t at = size_t(used) + 1, bytes = size_t(p.width) * p.height * 3;
  if (f.size() != at + bytes) return {};
  for (size_t i = at; i < f.size(); i += 3) p.rgb.push_back({f[i], f[i + 1], f[i + 2]});
  return p;
}

}  // namespace fxtest
