// SGI image: a 512-byte big-endian header (magic 474, storage, bytes per
// channel, dimension, x, y and z sizes), then the channels' rows: verbatim,
// or run-length with tables of row offsets and lengths first. The decoder
// allocates the tables from the header before it reads them, reads 1 to 4
// channels of 8 bits, and expands each row's packets without looking at
// where they end: every row must expand to exactly its width inside its
// stated length. Rows may share their data, so a small file can declare a
// huge picture; the budget is asked before any row is walked.
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {

bool read_sgi(const Bytes &f, Plan &plan) {
  if (f.size < 512 || f.be16(0) != 474) return refuse("magic or header cut short", 0);
  const uint32_t storage = f.u8(2), bpc = f.u8(3), dimension = f.be16(4);
  uint64_t width = f.be16(6), height = f.be16(8), channels = f.be16(10);
  if (storage > 1 || bpc != 1 || dimension < 1 || dimension > 3)
    return refuse("storage, bytes a channel or dimension", 2);
  if (dimension < 3) channels = 1;
  if (dimension < 2) height = 1;
  if (channels == 0 || channels > 4 || beyond_budget(width, height))
    return refuse("channels or size empty or beyond the pixel budget", 6);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = channels == 1 ? 8 : channels == 4 ? 32 : 24;
  const uint64_t rows = height * channels;
  if (storage == 0) return f.holds(512, rows * width) || refuse("pixels cut short", 512);
  if (!f.holds(512, rows * 8)) return refuse("run-length tables cut short", 512);
  // The decoder holds the tables and a row buffer beside the bitmap.
  plan.decoder_bytes = rows * 8;
  for (uint64_t r = 0; r < rows; ++r) {
    const uint64_t offset = f.be32(512 + r * 4), length = f.be32(512 + rows * 4 + r * 4);
    if (!f.holds(offset, length)) return refuse("run-length row past the end", 512 + r * 4);
    // Packets: a count in the low seven bits (0 ends the row), the top bit
    // set for that many literal bytes, clear for one byte repeated. GIMP's
    // "aggressive RLE" ends a row with its last packet, without the end
    // packet: the decoder reads exactly a row's width of pixels, so a row
    // whose packets fill it to its stated length needs none.
    uint64_t in = offset, out = 0;
    const uint64_t end = offset + length;
    for (;;) {
      if (in >= end) break;
      const uint32_t b = f.u8(in++);
      const uint64_t count = b & 0x7f;
      if (count == 0) break;
      const uint64_t bytes = b & 0x80 ? count : 1;
      if (bytes > end - in || out + count > width) return refuse("packet past the row or its stated length", in - 1);
      in += bytes;
      out += count;
    }
    if (out != width) return refuse("run-length row short of the width", offset);
  }
  return true;
}

}  // namespace ofx::texture
