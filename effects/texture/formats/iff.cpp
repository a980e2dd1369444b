// IFF ILBM and PBM: "FORM", its length, the form type, then chunks (an id, a
// length, the data padded to an even length) that fill the form exactly: the
// decoder counts the form's length down chunk by chunk and loops for ever
// when it does not end at 0. BMHD gives the size, planes and compression;
// BODY holds the rows (each plane line of whole 16-bit words), raw or
// ByteRun1-packed line by line. The decoder allocates the picture at each
// BMHD and uses it at CMAP and BODY, so there must be one BMHD, before them.
//
// The decoder reads a mask plane (masking 1) after each row's planes as one
// more bit of every pixel's index, which no colour map entry is: such
// pictures are handed on as a copy without it (raw rows of the colour
// planes). A pixel of 8 planes or fewer that indexes past CMAP has no colour
// (the decoder shows a grey of its own), nor has any pixel of a picture
// without CMAP: such pictures are refused.
#include <algorithm>
#include <vector>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

bool read_iff(const Bytes &f, Plan &plan) {
  const size_t size = f.size;
  if (size < 12 || f.be32(0) != 0x464f524d) return refuse("FORM", 0);  // FORM
  const uint32_t form = f.be32(8);
  const bool pbm = form == 0x50424d20;                            // "PBM ": chunky 8-bit pixels
  if (form != 0x494c424d && !pbm) return refuse("form type", 8);  // ILBM
  const uint64_t length = f.be32(4);
  if (length < 4 || !f.holds(8, length)) return refuse("FORM length", 4);
  const uint64_t end = 8 + length;
  uint64_t at = 12, body = 0, body_length = 0, bmhd = 0, cmap = 0, cmap_length = 0;
  bool header = false;
  uint64_t width = 0, height = 0, planes = 0, masking = 0, compression = 0;
  while (at < end) {
    if (end - at < 8) return refuse("chunk header past the FORM", at);
    const uint32_t id = f.be32(at);
    const uint64_t bytes = f.be32(at + 4), padded = (bytes + 1) & ~uint64_t{1};
    if (padded > end - at - 8) return refuse("chunk past the FORM", at);
    if (id == 0x424d4844) {  // BMHD
      if (bytes < 20 || header) return refuse("BMHD length or second BMHD", at);
      width = f.be16(at + 8), height = f.be16(at + 10), planes = f.u8(at + 16), masking = f.u8(at + 17);
      compression = f.u8(at + 18);
      header = true, bmhd = at;
    } else if (id == 0x424f4459) {  // BODY
      if (!header || body != 0) return refuse("BODY before BMHD or second BODY", at);
      body = at + 8, body_length = bytes;
    } else if (id == 0x434d4150) {  // CMAP
      if (!header) return refuse("CMAP before BMHD", at);
      cmap = at, cmap_length = bytes;
    }
    at += 8 + padded;
  }
  if (!header || body == 0 || width == 0 || height == 0 || compression > 1)
    return refuse("no BMHD or BODY, size or compression", bmhd);
  // The decoder reads no mask plane of 24 planes (it refuses 25) or of PBM.
  const bool mask = masking == 1;
  if (pbm ? planes != 8 : (planes == 0 || (planes > 8 && planes != 24))) return refuse("planes", bmhd + 16);
  if (mask && (pbm || planes > 8)) return refuse("mask on a PBM or on more than 8 planes", bmhd + 17);
  if (beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", bmhd + 8);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = planes > 8 ? static_cast<uint32_t>(planes) : 8;
  // Lines per row: one per plane and the mask, or one line of bytes for PBM.
  const uint64_t line = pbm ? (width + 1) & ~uint64_t{1} : (width + 15) / 16 * 2;
  const uint64_t lines_a_row = pbm ? 1 : planes + (mask ? 1 : 0);
  if (compression == 0 && body_length < height * lines_a_row * line) return refuse("BODY short of the picture", body);
  const uint64_t colours = planes <= 8 ? std::min<uint64_t>(cmap_length / 3, 256) : 0;
  const bool check = planes <= 8 && colours < uint64_t{1} << planes;
  if (!check && !mask && compression == 0) return true;

  // Each row's lines, expanded (ByteRun1: n < 128 copies n + 1 bytes, n >
  // 128 repeats one byte 257 - n times, 128 does nothing), the indices of
  // its pixels checked, its colour planes kept for the copy.
  std::vector<uint8_t> row(static_cast<size_t>(lines_a_row * line)), &out = plan.bytes;
  if (mask) {
    out.assign(f.data, f.data + 12);
    out.insert(out.end(), f.data + bmhd, f.data + bmhd + 8 + 20);
    out[12 + 4] = out[12 + 5] = out[12 + 6] = 0, out[12 + 7] = 20;  // the fields the decoder reads
    out[12 + 8 + 9] = 0;                                            // no mask
    out[12 + 8 + 10] = 0;                                           // raw rows
    if (cmap != 0) out.insert(out.end(), f.data + cmap, f.data + cmap + 8 + ((cmap_length + 1) & ~uint64_t{1}));
    const uint64_t data = height * planes * line;
    if (data > 0xfffffff0u - out.size()) return refuse("BODY beyond 4 GiB", body);
    out.insert(out.end(),
               {'B', 'O', 'D', 'Y', uint8_t(data >> 24), uint8_t(data >> 16), uint8_t(data >> 8), uint8_t(data)});
    out.reserve(static_cast<size_t>(out.size() + data));
  }
  uint64_t in = body;
  const uint64_t stop = body + body_length;
  for (uint64_t y = 0; y < height; ++y) {
    for (uint64_t l = 0; l < lines_a_row; ++l) {
      uint8_t *to = row.data() + l * line;
      if (compression == 0) {
        std::copy_n(f.data + in, line, to);
        in += line;
        continue;
      }
      for (uint64_t done = 0; done < line;) {
        if (in >= stop) return refuse("ByteRun1 short of the picture", in);
        const uint32_t n = f.u8(in++);
        if (n == 128) continue;  // no operation
        const uint64_t count = n < 128 ? n + 1 : 257 - n, bytes = n < 128 ? count : 1;
        if (done + count > line || stop - in < bytes) return refuse("ByteRun1 run past the line or the BODY", in - 1);
        for (uint64_t i = 0; i < count; ++i) to[done + i] = f.data[n < 128 ? in + i : in];
        in += bytes;
        done += count;
      }
    }
    if (check) {
      for (uint64_t x = 0; x < width; ++x) {
        uint32_t index = 0;
        if (pbm) {
          index = row[x];
        } else {
          for (uint64_t p = 0; p < planes; ++p) index |= ((row[p * line + x / 8] >> (7 - x % 8)) & 1u) << p;
        }
        if (index >= colours) return refuse("index past the CMAP", in);
      }
    }
    if (mask) out.insert(out.end(), row.begin(), row.begin() + static_cast<ptrdiff_t>(planes * line));
  }
  if (mask) {
    const uint64_t form = out.size() - 8;
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(form >> (24 - 8 * i));
    plan.rewritten = true;
  }
  return true;
}

}  // namespace ofx::texture
