// TIFF: a header, then directories of tagged fields; the first directory is
// the picture. Its strips or tiles are walked and decompressed here (none,
// LZW, PackBits, deflate, with the horizontal predictor; samples together or
// in separate planes), and the decoder is handed a canonical copy: one
// directory of only the fields it needs and one uncompressed strip of 8-bit
// RGB rows. FreeImage sizes its line buffers from its own reading of a
// directory and libtiff its strips from libtiff's, so a damaged directory
// never reaches them; neither do metadata, further directories or codecs.
// Greys of 1, 2 and 4 bits (the decoder refuses 2) become 0-255 as the format
// scales them, palette colours the top 8 bits of their 16-bit entries; alpha
// samples are dropped, as the texture keys black. Refused: BigTIFF, JPEG and
// CCITT compression, samples of other than 8 bits (but for greys and
// palettes), other colour spaces, bit orders and predictors.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

enum : uint32_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfig = 284,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
};
enum : uint32_t { kNone = 1, kLzw = 5, kDeflate = 8, kPackBits = 32773, kOldDeflate = 32946 };
enum : uint32_t { kMinIsWhite = 0, kMinIsBlack = 1, kRgb = 2, kPalette = 3 };

// One field of a directory: its integer values (BYTE, SHORT or LONG), in the
// entry itself when they fit in four bytes.
struct Field {
  uint32_t type = 0;
  uint64_t count = 0, at = 0;  // `at`: where the values start
  bool present = false;
};

class Fields {
 public:
  Fields(const Bytes &f, bool big_endian) : f_(f), big_(big_endian) {}
  uint32_t u16(uint64_t at) const { return big_ ? f_.be16(at) : f_.le16(at); }
  uint32_t u32(uint64_t at) const { return big_ ? f_.be32(at) : f_.le32(at); }

  static uint32_t type_size(uint32_t type) { return type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0; }
  // Whether the field's values are integers the file holds whole.
  bool readable(const Field &v) const {
    const uint32_t size = type_size(v.type);
    return v.present && size != 0 && v.count > 0 && f_.holds(v.at, v.count * size);
  }
  uint32_t value(const Field &v, uint64_t i) const {
    switch (v.type) {
      case 1: return f_.u8(v.at + i);
      case 3: return u16(v.at + 2 * i);
      default: return u32(v.at + 4 * i);
    }
  }
  // A field of one value, `fallback` when absent; false when unreadable.
  bool single(const Field &v, uint32_t fallback, uint32_t &out) const {
    if (!v.present) {
      out = fallback;
      return true;
    }
    if (!readable(v) || v.count != 1) return false;
    out = value(v, 0);
    return true;
  }

 private:
  const Bytes &f_;
  bool big_;
};

// --- decompression: each strip or tile must yield at least `out.size()`
// bytes; what a stream holds beyond that is not read, as libtiff reads it.

bool unpack_bits(const uint8_t *in, size_t size, std::vector<uint8_t> &out) {
  size_t at = 0, done = 0;
  while (done < out.size()) {
    if (at >= size) return false;
    const int n = static_cast<int8_t>(in[at++]);
    if (n >= 0) {
      const size_t count = std::min<size_t>(size_t(n) + 1, out.size() - done);
      if (size - at < size_t(n) + 1) return false;
      std::memcpy(out.data() + done, in + at, count);
      at += size_t(n) + 1;
      done += count;
    } else if (n != -128) {
      if (at >= size) return false;
      const size_t count = std::min<size_t>(size_t(1 - n), out.size() - done);
      std::memset(out.data() + done, in[at++], count);
      done += count;
    }
  }
  return true;
}

// LZW as TIFF has it: codes of 9 to 12 bits, most significant bit first,
// widened one code early; 256 clears the table, 257 ends the data.
bool unpack_lzw(const uint8_t *in, size_t size, std::vector<uint8_t> &out) {
  constexpr uint32_t kClear = 256, kEnd = 257, kCodes = 4096;
  std::vector<uint16_t> prefix(kCodes);
  std::vector<uint8_t> last(kCodes), first(kCodes);
  std::vector<uint32_t> length(kCodes);
  for (uint32_t c = 0; c < 256; ++c) last[c] = first[c] = uint8_t(c), length[c] = 1;
  uint32_t next = 258, width = 9, previous = kCodes;
  uint64_t bit = 0;
  size_t done = 0;
  const uint64_t bits = uint64_t{size} * 8;
  while (done < out.size()) {
    if (bit + width > bits) return false;  // the data ends before the strip is full
    uint32_t code = 0;
    for (uint32_t i = 0; i < width; ++i, ++bit) code = code << 1 | ((in[bit >> 3] >> (7 - (bit & 7))) & 1);
    if (code == kClear) {
      next = 258, width = 9, previous = kCodes;
      continue;
    }
    if (code == kEnd) return false;
    if (previous == kCodes) {  // the first code after a clear is a byte
      if (code > 255) return false;
      out[done++] = uint8_t(code);
      previous = code;
      continue;
    }
    if (code > next || next >= kCodes) return false;
    // The new entry is the previous string and the first byte of this one,
    // which is the previous one's when the code is the entry being made.
    prefix[next] = uint16_t(previous);
    first[next] = first[previous];
    last[next] = first[code];
    length[next] = length[previous] + 1;
    ++next;
    // The string of `code`, written from its end; cut at the strip's end.
    const uint32_t n = length[code];
    uint32_t c = code;
    for (uint32_t i = n; i-- > 0; c = prefix[c])
      if (done + i < out.size()) out[done + i] = last[c];
    done += std::min<size_t>(n, out.size() - done);
    previous = code;
    if (next + 1 >= (1u << width) && width < 12) ++width;
  }
  return true;
}

bool unpack_deflate(const uint8_t *in, size_t size, std::vector<uint8_t> &out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef *>(in);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  size_t left = size;
  while (status == Z_OK && z.avail_out > 0) {
    if (z.avail_in == 0) {
      if (left == 0) break;
      const size_t piece = std::min<size_t>(left, 1u << 30);
      z.avail_in = static_cast<uInt>(piece);
      left -= piece;
    }
    status = inflate(&z, Z_NO_FLUSH);
  }
  const bool full = z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
  inflateEnd(&z);
  return full;
}

// The layout of the picture's samples, from the directory.
struct Layout {
  uint64_t width = 0, height = 0;
  uint32_t bits = 1, samples = 1, photometric = 0, compression = kNone, predictor = 1;
  // Strips are tiles as wide as the picture.
  uint64_t tile_width = 0, tile_height = 0;
  Field offsets, counts, colours;

  bool tiled = false;
  bool planar = false;  // each sample in pieces of its own, planes one after another

  // Samples a pixel of one piece, and the bytes of one of its rows.
  uint32_t piece_samples() const { return planar ? 1 : samples; }
  uint64_t row_bytes() const { return (tile_width * piece_samples() * bits + 7) / 8; }
};

bool unpack(const Layout &l, const uint8_t *in, size_t size, std::vector<uint8_t> &out) {
  switch (l.compression) {
    case kNone:
      if (size < out.size()) return false;
      std::memcpy(out.data(), in, out.size());
      return true;
    case kPackBits: return unpack_bits(in, size, out);
    case kLzw: return unpack_lzw(in, size, out);
    default: return unpack_deflate(in, size, out);
  }
}

// The directory's fields, checked against what this reader admits.
bool layout_of(const Fields &r, const Bytes &f, uint64_t directory, Layout &l) {
  if (!f.holds(directory, 2)) return refuse("directory cut short", directory);
  const uint64_t entries = r.u16(directory);
  if (entries == 0 || !f.holds(directory + 2, entries * 12 + 4))
    return refuse("directory entries cut short", directory);
  Field width, height, bits, compression, photometric, fill, samples, rows, planar, predictor;
  Field strip_offsets, strip_counts, tile_width, tile_height, tile_offsets, tile_counts;
  struct Known {
    uint32_t tag;
    Field *field;
  } const known[] = {
      {kImageWidth, &width},           {kImageLength, &height},
      {kBitsPerSample, &bits},         {kCompression, &compression},
      {kPhotometric, &photometric},    {kFillOrder, &fill},
      {kStripOffsets, &strip_offsets}, {kSamplesPerPixel, &samples},
      {kRowsPerStrip, &rows},          {kStripByteCounts, &strip_counts},
      {kPlanarConfig, &planar},        {kPredictor, &predictor},
      {kColorMap, &l.colours},         {kTileWidth, &tile_width},
      {kTileLength, &tile_height},     {kTileOffsets, &tile_offsets},
      {kTileByteCounts, &tile_counts},
  };
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = directory + 2 + 12 * i;
    const uint32_t tag = r.u16(at);
    for (const Known &k : known) {
      if (k.tag != tag) continue;
      if (k.field->present) return refuse("field given twice", at);  // a field given twice reads either way
      Field &v = *k.field;
      v.present = true;
      v.type = r.u16(at + 2);
      v.count = r.u32(at + 4);
      v.at = v.count * Fields::type_size(v.type) <= 4 ? at + 8 : r.u32(at + 8);
    }
  }
  uint32_t w = 0, h = 0, spp = 0, comp = 0, photo = 0, order = 0, config = 0, pred = 0;
  if (!r.single(width, 0, w) || !r.single(height, 0, h) || !r.single(samples, 1, spp) ||
      !r.single(compression, kNone, comp) || !r.single(photometric, UINT32_MAX, photo) || !r.single(fill, 1, order) ||
      !r.single(planar, 1, config) || !r.single(predictor, 1, pred))
    return refuse("size, samples, compression, photometric, fill order, planar or predictor field", directory);
  if (beyond_budget(w, h) || order != 1)
    return refuse("size empty or beyond the pixel budget or fill order", directory);
  l.width = w, l.height = h, l.samples = spp, l.compression = comp, l.photometric = photo;
  // Every sample of the same depth.
  if (bits.present) {
    if (!r.readable(bits) || bits.count > spp) return refuse("bits a sample field", directory);
    l.bits = r.value(bits, 0);
    for (uint64_t i = 1; i < bits.count; ++i)
      if (r.value(bits, i) != l.bits) return refuse("samples of different depths", directory);
  }
  const bool grey = photo == kMinIsWhite || photo == kMinIsBlack;
  if (grey || photo == kPalette) {
    if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8) return refuse("bits a sample", directory);
    if (spp != 1 && !(grey && l.bits == 8 && spp == 2)) return refuse("samples a pixel", directory);  // grey and alpha
  } else if (photo == kRgb) {
    if (l.bits != 8 || (spp != 3 && spp != 4)) return refuse("RGB bits or samples", directory);
  } else {
    return refuse("photometric interpretation", directory);
  }
  if (config != 1 && config != 2) return refuse("planar configuration", directory);
  l.planar = config == 2 && spp > 1;
  if (comp != kNone && comp != kLzw && comp != kPackBits && comp != kDeflate && comp != kOldDeflate)
    return refuse("compression", directory);
  // libtiff applies the predictor in the LZW and deflate codecs only.
  const bool predicting = comp == kLzw || comp == kDeflate || comp == kOldDeflate;
  l.predictor = predicting ? pred : 1;
  if (l.predictor != 1 && (l.predictor != 2 || l.bits != 8)) return refuse("predictor", directory);
  if (photo == kPalette && (!r.readable(l.colours) || l.colours.count != 3ull << l.bits))
    return refuse("palette without a full colour map", directory);

  if (tile_width.present || tile_height.present || tile_offsets.present || tile_counts.present) {
    uint32_t tw = 0, th = 0;
    if (strip_offsets.present || !r.single(tile_width, 0, tw) || !r.single(tile_height, 0, th) || tw == 0 || th == 0)
      return refuse("tile fields", directory);
    l.tiled = true;
    l.tile_width = tw, l.tile_height = th;
    l.offsets = tile_offsets, l.counts = tile_counts;
  } else {
    uint32_t per_strip = 0;
    if (!r.single(rows, UINT32_MAX, per_strip) || per_strip == 0) return refuse("rows a strip", directory);
    l.tile_width = l.width;
    l.tile_height = std::min<uint64_t>(per_strip, l.height);
    l.offsets = strip_offsets, l.counts = strip_counts;
  }
  const uint64_t across = (l.width + l.tile_width - 1) / l.tile_width;
  const uint64_t down = (l.height + l.tile_height - 1) / l.tile_height;
  // Tiles padded past the picture's edges cost their whole area; one tile
  // or strip at a time is held, at most a whole picture's worth.
  if (l.tile_width * l.tile_height > Budget::kPixels ||
      across * l.tile_width * down * l.tile_height > 2 * Budget::kPixels)
    return refuse("tiles or strips beyond the pixel budget", directory);
  const uint64_t pieces = across * down * (l.planar ? spp : 1);
  if (r.readable(l.offsets) && r.readable(l.counts) && l.offsets.count == pieces && l.counts.count == pieces)
    return true;
  return refuse("strip or tile offsets and counts", directory);
}

// Sample `x` of a row of `bits`-bit samples, most significant bits first.
uint32_t sample(const uint8_t *row, uint64_t x, uint32_t bits) {
  if (bits == 8) return row[x];
  const uint64_t bit = x * bits;
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// The pixels of one decompressed tile, as 8-bit RGB, into their place in
// `rgb` (whole rows of the picture); cut at the picture's edges.
// A piece's first sample of a pixel is `plane` (0 but in separate planes);
// samples past the colour's (alpha) are dropped.
void place(const Fields &r, const Layout &l, const std::vector<uint8_t> &tile, uint32_t plane, uint64_t left,
           uint64_t top, uint8_t *rgb) {
  const uint64_t row_bytes = l.row_bytes();
  const uint64_t columns = std::min(l.tile_width, l.width - left), rows = std::min(l.tile_height, l.height - top);
  const uint32_t top_value = (1u << l.bits) - 1, n = l.piece_samples();
  const uint32_t colours = l.photometric == kRgb ? 3 : 1;
  for (uint64_t y = 0; y < rows; ++y) {
    const uint8_t *in = tile.data() + y * row_bytes;
    uint8_t *out = rgb + ((top + y) * l.width + left) * 3;
    for (uint64_t x = 0; x < columns; ++x, out += 3)
      for (uint32_t k = 0; k < n && plane + k < colours; ++k) {
        const uint32_t v = sample(in, x * n + k, l.bits);
        if (l.photometric == kRgb) {
          out[plane + k] = uint8_t(v);
        } else if (l.photometric == kPalette) {
          for (uint32_t c = 0; c < 3; ++c) out[c] = uint8_t(r.value(l.colours, (uint64_t{c} << l.bits) + v) >> 8);
        } else {
          const uint32_t g = v * 255 / top_value;
          out[0] = out[1] = out[2] = uint8_t(l.photometric == kMinIsWhite ? 255 - g : g);
        }
      }
  }
}

// Horizontal differencing undone: each sample is stored as its difference
// from the same sample of the pixel before it in the row.
void undo_predictor(const Layout &l, std::vector<uint8_t> &tile) {
  const uint64_t row_bytes = l.row_bytes();
  for (uint64_t at = 0; at + row_bytes <= tile.size(); at += row_bytes)
    for (uint64_t i = l.piece_samples(); i < row_bytes; ++i)
      tile[at + i] = uint8_t(tile[at + i] + tile[at + i - l.piece_samples()]);
}

void put16(std::vector<uint8_t> &out, uint32_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A little-endian TIFF of one directory and one uncompressed strip of the
// 8-bit RGB rows already at the end of `out`'s reserved place.
void canonical_header(std::vector<uint8_t> &out, uint32_t width, uint32_t height) {
  constexpr uint32_t kEntries = 10, kBitsAt = 8 + 2 + kEntries * 12 + 4, kPixelsAt = kBitsAt + 6;
  out.clear();
  out.insert(out.end(), {'I', 'I', 42, 0});
  put32(out, 8);
  put16(out, kEntries);
  auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    put16(out, tag), put16(out, type), put32(out, count), put32(out, value);
  };
  entry(kImageWidth, 4, 1, width);
  entry(kImageLength, 4, 1, height);
  entry(kBitsPerSample, 3, 3, kBitsAt);
  entry(kCompression, 3, 1, kNone);
  entry(kPhotometric, 3, 1, kRgb);
  entry(kStripOffsets, 4, 1, kPixelsAt);
  entry(kSamplesPerPixel, 3, 1, 3);
  entry(kRowsPerStrip, 4, 1, height);
  entry(kStripByteCounts, 4, 1, width * height * 3);
  entry(kPlanarConfig, 3, 1, 1);
  put32(out, 0);  // no further directory
  for (int i = 0; i < 3; ++i) put16(out, 8);
}

}  // namespace

bool read_tiff(const Bytes &f, Plan &plan) {
  const bool big = f.u8(0) == 'M';
  if (!f.holds(0, 8) || f.u8(1) != f.u8(0) || (f.u8(0) != 'I' && !big)) return refuse("byte order", 0);
  const Fields r(f, big);
  if (r.u16(2) != 42) return refuse("version", 2);  // 43 is BigTIFF
  Layout l;
  if (!layout_of(r, f, r.u32(4), l)) return false;

  std::vector<uint8_t> &out = plan.bytes;
  canonical_header(out, static_cast<uint32_t>(l.width), static_cast<uint32_t>(l.height));
  const size_t header = out.size();
  out.resize(header + static_cast<size_t>(l.width * l.height * 3));
  std::vector<uint8_t> tile(static_cast<size_t>(l.row_bytes() * l.tile_height));
  const uint64_t across = (l.width + l.tile_width - 1) / l.tile_width;
  const uint64_t per_plane = across * ((l.height + l.tile_height - 1) / l.tile_height);
  for (uint64_t i = 0; i < l.offsets.count; ++i) {
    const uint64_t at = r.value(l.offsets, i), size = r.value(l.counts, i);
    const uint64_t piece = i % per_plane, left = piece % across * l.tile_width, top = piece / across * l.tile_height;
    // A strip's last rows past the picture are not stored; a tile's are.
    const uint64_t rows = l.tiled ? l.tile_height : std::min(l.tile_height, l.height - top);
    tile.resize(static_cast<size_t>(rows * l.row_bytes()));
    if (!f.holds(at, size)) return refuse("strip or tile past the end", at);
    if (!unpack(l, f.data + at, static_cast<size_t>(size), tile)) return refuse("strip or tile data", at);
    if (l.predictor == 2) undo_predictor(l, tile);
    place(r, l, tile, static_cast<uint32_t>(i / per_plane), left, top, out.data() + header);
  }
  plan.width = static_cast<uint32_t>(l.width);
  plan.height = static_cast<uint32_t>(l.height);
  plan.decoded_bits = 24;
  plan.rewritten = true;
  return true;
}

}  // namespace ofx::texture
