// Writing the fields of an image file a reader rewrites before FreeImage
// sees it, the mirror of Bytes' reads: the name gives the byte order, the
// first argument whether the field is appended to a buffer or stored over
// bytes already in place.
#pragma once

#include <cstdint>
#include <vector>

namespace ofx::texture {

inline void put_be16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void put_be32(std::vector<uint8_t> &out, uint32_t v) {
  put_be16(out, v >> 16);
  put_be16(out, v & 0xffff);
}

inline void put_be32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void put_le16(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t *p, uint32_t v) {
  put_le16(p, v & 0xffff);
  put_le16(p + 2, v >> 16);
}

}  // namespace ofx::texture
