// IFF ILBM and PBM: "FORM", its length, the form type, then chunks (an id, a
// length, the data padded to an even length) that fill the form exactly: the
// decoder counts the form's length down chunk by chunk and loops for ever
// when it does not end at 0. BMHD gives the size, planes and compression;
// BODY holds the rows (each plane line of whole 16-bit words), raw or
// ByteRun1-packed line by line. The decoder allocates the picture at each
// BMHD and uses it at CMAP and BODY, so there must be one BMHD, before them.
#include "texture/formats/readers.h"

namespace ofx::texture {

bool read_iff(const Bytes &f, Plan &plan) {
  const size_t size = f.size;
  if (size < 12 || f.be32(0) != 0x464f524d) return false;  // FORM
  const uint32_t form = f.be32(8);
  const bool pbm = form == 0x50424d20;           // "PBM ": chunky 8-bit pixels
  if (form != 0x494c424d && !pbm) return false;  // ILBM
  const uint64_t length = f.be32(4);
  if (length < 4 || !f.holds(8, length)) return false;
  const uint64_t end = 8 + length;
  uint64_t at = 12, body = 0, body_length = 0;
  bool header = false;
  uint64_t width = 0, height = 0, planes = 0, compression = 0;
  while (at < end) {
    if (end - at < 8) return false;
    const uint32_t id = f.be32(at);
    const uint64_t bytes = f.be32(at + 4), padded = (bytes + 1) & ~uint64_t{1};
    if (padded > end - at - 8) return false;
    if (id == 0x424d4844) {  // BMHD
      if (bytes < 20 || header) return false;
      width = f.be16(at + 8), height = f.be16(at + 10), planes = f.u8(at + 16), compression = f.u8(at + 18);
      header = true;
    } else if (id == 0x424f4459) {  // BODY
      if (!header || body != 0) return false;
      body = at + 8, body_length = bytes;
    } else if (id == 0x434d4150 && !header) {  // CMAP
      return false;
    }
    at += 8 + padded;
  }
  if (!header || body == 0 || width == 0 || height == 0 || compression > 1) return false;
  if (pbm ? planes != 8 : (planes == 0 || (planes > 8 && planes != 24 && planes != 32))) return false;
  if (beyond_budget(width, height)) return false;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = planes > 8 ? static_cast<uint32_t>(planes) : 8;
  // Lines per row: one per plane, or one line of bytes for PBM.
  const uint64_t line = pbm ? (width + 1) & ~uint64_t{1} : (width + 15) / 16 * 2;
  const uint64_t lines = pbm ? height : height * planes;
  if (compression == 0) return body_length >= lines * line;
  uint64_t in = body, stop = body + body_length;
  for (uint64_t l = 0; l < lines; ++l) {
    for (uint64_t out = 0; out < line;) {
      if (in >= stop) return false;
      const uint32_t n = f.u8(in++);
      if (n == 128) continue;  // no operation
      const uint64_t count = n < 128 ? n + 1 : 257 - n, bytes = n < 128 ? count : 1;
      if (out + count > line || stop - in < bytes) return false;
      in += bytes;
      out += count;
    }
  }
  return true;
}

}  // namespace ofx::texture
