// PCX: a 128-byte header (window corners, bits a plane, planes, bytes a plane
// line, a 16-colour palette) and the rows, raw or run-length; 8-bit pictures
// end with a 256-colour palette. A plane line shorter than the window's
// width makes the decoder read past its line buffer. The decoder fills its
// input buffer with reads whose length it never looks at, so every row must
// be in the file: a cut stream would show whatever the buffer held before.
//
// What the decoder misreads is handed on in a canonical copy:
// - raw rows: after each one it skips all but one of a line's bytes again
//   (it counts the read as one byte), so raw pictures become run-length ones;
// - 16 and 4 colours (4 planes of 1 bit, or packed pixels of 4 or 2 bits in
//   one plane): it has no reader for packed pixels, and drops the last column
//   of 4-plane pictures of odd width, so these become 8-bit pictures whose
//   palette is the header's; a header palette all black gives no colours
//   (other readers put a palette of their own choosing in its place), and
//   such pictures are refused;
// - an 8-bit picture without its palette shows grey, which is its picture
//   only when the header says it is a grey one;
// - a picture of one row or one column it refuses: the copy is a row or
//   column wider, cropped off again after decoding;
// - four planes of 8 bits it refuses: the copy has the first three.
// No index reaches past its palette: the header's 16 entries and the
// closing 256 are always whole, and the depths index no more than they hold.
#include <algorithm>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

// Run-length packets of one line: a byte with its top two bits set counts a
// run of the next byte (up to 63), any other byte stands for itself.
void put_line(std::vector<uint8_t> &out, const uint8_t *line, size_t length) {
  for (size_t x = 0; x < length;) {
    const uint8_t v = line[x];
    size_t run = 1;
    while (x + run < length && run < 63 && line[x + run] == v) ++run;
    if (run > 1 || (v & 0xc0) == 0xc0) out.push_back(uint8_t(0xc0 | run));
    out.push_back(v);
    x += run;
  }
}

}  // namespace

bool read_pcx(const Bytes &f, Plan &plan) {
  if (f.size < 128) return refuse("header cut short", 0);
  const uint32_t encoding = f.u8(2), bits = f.u8(3);
  const uint32_t left = f.le16(4), top = f.le16(6), right = f.le16(8), bottom = f.le16(10);
  const uint32_t planes = f.u8(65), line = f.le16(66), palette_info = f.le16(68);
  if (left > right || top > bottom || encoding > 1) return refuse("window or encoding", 2);
  const bool indexed = (planes == 1 && (bits == 2 || bits == 4)) || (planes == 4 && bits == 1);
  // Four planes of 8 bits: red, green, blue and a fourth (alpha, or
  // netpbm's intensity) the decoder has no reader for; the copy keeps the
  // first three, the colour key giving alpha.
  const bool four_planes = planes == 4 && bits == 8;
  if (!(indexed || four_planes || (planes == 1 && (bits == 1 || bits == 8)) || (planes == 3 && bits == 8)))
    return refuse("planes and bits", 3);
  const uint64_t width = right - left + 1, height = bottom - top + 1;
  if (line == 0 || uint64_t{line} * 8 < width * bits) return refuse("bytes a line", 66);
  if (beyond_budget(width, height)) return refuse("size empty or beyond the pixel budget", 4);
  // An 8-bit palette picture's palette: 0x0c and 768 bytes at the end, which
  // the pixels must not reach into.
  const bool eight_bit = planes == 1 && bits == 8;
  const bool palette = eight_bit && f.size >= 128 + 769 && f.u8(f.size - 769) == 0x0c;
  if (eight_bit && !palette && palette_info != 2) return refuse("8-bit picture without its palette", f.size - 769);
  if (indexed) {
    bool black = true;
    for (uint32_t i = 0; i < 3u * (1u << planes * bits); ++i) black = black && f.u8(16 + i) == 0;
    if (black) return refuse("palette all black", 16);
  }
  const uint64_t end = palette ? f.size - 769 : f.size;
  const uint64_t line_bytes = uint64_t{line} * planes;

  // The copy: the header, then each line as the decoder would have read it,
  // as run-length packets (indices a byte for the 16- and 4-colour forms).
  // A grey picture gets its grey palette written out: a file too short to
  // end with one makes the decoder look for it at the first pixel byte.
  // The decoder refuses pictures of one row or column: the copy has a
  // second one, black, which the loader crops off again.
  const uint64_t padded_width = std::max<uint64_t>(width, 2), padded_height = std::max<uint64_t>(height, 2);
  const bool pad = padded_width != width || padded_height != height;
  const bool rewrite = indexed || four_planes || (encoding == 0 && planes == 1) || (eight_bit && !palette) || pad;
  const uint32_t copy_planes = indexed ? 1 : (four_planes ? 3 : planes);
  // Plane lines of the copy: a byte an index, or the file's own widened to
  // hold the padded width.
  const uint64_t copy_line = indexed ? padded_width : std::max<uint64_t>(line, (padded_width * bits + 7) / 8);
  std::vector<uint8_t> &out = plan.bytes;
  std::vector<uint8_t> row, wide;
  if (rewrite) {
    if (copy_line > 0xffff) return refuse("padded line longer than 65535 bytes", 66);
    out.assign(f.data, f.data + 128);
    out[2] = 1;
    for (size_t i = 4; i < 12; ++i) out[i] = 0;  // the window from (0, 0)
    out[8] = uint8_t(padded_width - 1);
    out[9] = uint8_t((padded_width - 1) >> 8);
    out[10] = uint8_t(padded_height - 1);
    out[11] = uint8_t((padded_height - 1) >> 8);
    out[3] = uint8_t(indexed ? 8 : bits);
    out[65] = uint8_t(copy_planes);
    out[66] = uint8_t(copy_line);
    out[67] = uint8_t(copy_line >> 8);
    row.resize(static_cast<size_t>(line_bytes));
    wide.resize(static_cast<size_t>(copy_line * copy_planes));
  }

  if (encoding == 0 && !rewrite) {
    if (128 + height * line_bytes > end) return refuse("pixels cut short", 128);
  } else {
    // Packets as the decoder reads them, line by line: a byte with its top
    // two bits set is a run of its low six bits' count (0 counting as 256)
    // of the next byte, any other byte is itself; a run is cut at the end of
    // the line, and the next line starts with a new packet.
    uint64_t at = 128;
    for (uint64_t y = 0; y < height; ++y) {
      for (uint64_t out_at = 0; out_at < line_bytes;) {
        if (at >= end) return refuse("packets cut short", at);
        uint32_t b = f.u8(at++);
        uint64_t count = 1;
        if (encoding == 1 && (b & 0xc0) == 0xc0) {
          if (at >= end) return refuse("packets cut short", at);
          count = (b & 0x3f) == 0 ? 256 : (b & 0x3f);
          b = f.u8(at++);
        }
        if (rewrite)
          std::fill_n(row.begin() + static_cast<ptrdiff_t>(out_at),
                      static_cast<ptrdiff_t>(std::min(count, line_bytes - out_at)), uint8_t(b));
        out_at += count;
      }
      if (!rewrite) continue;
      std::fill(wide.begin(), wide.end(), uint8_t{0});
      if (!indexed) {
        for (uint64_t p = 0; p < copy_planes; ++p)
          std::copy_n(row.begin() + static_cast<ptrdiff_t>(p * line), line,
                      wide.begin() + static_cast<ptrdiff_t>(p * copy_line));
      } else {
        for (uint64_t x = 0; x < width; ++x) {
          uint32_t index = 0;
          if (planes == 4) {
            for (uint32_t p = 0; p < 4; ++p) index |= (row[p * line + x / 8] >> (7 - x % 8) & 1) << p;
          } else {
            const uint64_t bit = x * bits;  // the leftmost pixel in the top bits
            index = row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
          }
          wide[x] = uint8_t(index);
        }
      }
      put_line(out, wide.data(), wide.size());
    }
    if (rewrite && padded_height != height) {
      std::fill(wide.begin(), wide.end(), uint8_t{0});
      put_line(out, wide.data(), wide.size());
    }
  }
  if (rewrite && (indexed || eight_bit)) {
    out.push_back(0x0c);
    const size_t at = out.size();
    if (indexed) out.insert(out.end(), f.data + 16, f.data + 16 + 3 * (1u << planes * bits));
    else if (palette) out.insert(out.end(), f.data + f.size - 768, f.data + f.size);
    out.resize(at + 768, 0);
    // A grey picture without a palette keeps its grey one.
    if (!indexed && !palette)
      for (size_t i = 0; i < 256; ++i) std::fill_n(out.begin() + static_cast<ptrdiff_t>(at + 3 * i), 3, uint8_t(i));
  }
  plan.rewritten = rewrite;
  plan.width = static_cast<uint32_t>(padded_width);
  plan.height = static_cast<uint32_t>(padded_height);
  if (pad) {
    plan.crop_width = static_cast<uint32_t>(width);
    plan.crop_height = static_cast<uint32_t>(height);
  }
  plan.decoded_bits = copy_planes * bits == 24 ? 24 : 8;
  return true;
}

}  // namespace ofx::texture
