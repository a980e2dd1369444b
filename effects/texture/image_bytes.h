// An image file's bytes in memory, read field by field for the structural
// checks: little- and big-endian fields read 0 past the file's end, so a
// check compares offsets with the size (`holds`) before it trusts a field.
// The bytes may be only the start of a file still being read: `reached_end`
// then tells the loader that the walk got to their end and more may help.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ofx::texture {

struct Bytes {
  const uint8_t *data;
  size_t size;
  // Set when a field read or a `holds` asked for the last byte or beyond.
  mutable bool reached_end = false;

  uint32_t u8(uint64_t at) const {
    if (at + 1 < size) return data[at];
    reached_end = true;
    return at < size ? data[at] : 0;
  }
  uint32_t le16(uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
  uint32_t le32(uint64_t at) const { return le16(at) | le16(at + 2) << 16; }
  uint32_t be16(uint64_t at) const { return u8(at) << 8 | u8(at + 1); }
  uint32_t be32(uint64_t at) const { return be16(at) << 16 | be16(at + 2); }
  uint64_t be64(uint64_t at) const { return static_cast<uint64_t>(be32(at)) << 32 | be32(at + 4); }
  // Whether `count` bytes from `at` lie inside the file.
  bool holds(uint64_t at, uint64_t count) const {
    const bool inside = at <= size && count <= size - at;
    if (!inside || count == size - at) reached_end = true;
    return inside;
  }
};

}  // namespace ofx::texture
