// PNG, MNG and JNG: the signature, then chunks (a length, a type, the data
// and a CRC of type and data). FreeImage leaks its bitmap and row table when
// libpng stops after the picture is allocated, which any damage to the image
// data does: so every chunk must be whole with its CRC right, the IDAT
// chunks must follow each other and inflate to exactly the rows IHDR
// describes, each row with a known filter, and no critical chunk may follow
// them but IEND.
//
// The decoders are handed canonical copies. A PNG keeps only the chunks that
// make its pixels: IHDR, PLTE, tRNS, the colour-space chunks libpng turns
// into the gamma FreeImage applies (gAMA, sRGB, cHRM), the image data and
// IEND; text, ICC profiles, Exif and the rest are dropped. The image data,
// inflated once for the check (with libdeflate, straight into the copy), is
// handed on as stored (uncompressed) deflate blocks in one IDAT chunk, so
// that libpng copies the rows instead of inflating them again. An MNG
// becomes the PNG or JNG
// file of its first picture, which is what its decoder shows. A JNG keeps
// JHDR, its JPEG streams put into their own canonical form, the alpha
// channel and IEND.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "texture/formats/put_bytes.h"
#include "texture/formats/readers.h"
#include "texture/refusal.h"

namespace ofx::texture {
namespace {

constexpr uint32_t kIHDR = 0x49484452, kPLTE = 0x504c5445, kIDAT = 0x49444154, kIEND = 0x49454e44;
constexpr uint32_t kTRNS = 0x74524e53, kGAMA = 0x67414d41, kSRGB = 0x73524742, kCHRM = 0x6348524d;
constexpr uint32_t kJHDR = 0x4a484452, kJDAT = 0x4a444154, kJDAA = 0x4a444141, kMHDR = 0x4d484452;
constexpr uint32_t kMEND = 0x4d454e44;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
constexpr uint8_t kJngSignature[8] = {0x8b, 'J', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

// The chunk at `at`, whole and with its CRC right: its type and data length.
bool chunk(const Bytes &f, uint64_t at, uint32_t &type, uint64_t &length) {
  if (!f.holds(at, 12)) return refuse("chunk cut short", at);
  length = f.be32(at);
  type = f.be32(at + 4);
  if (length > 0x7fffffff || !f.holds(at + 8, length + 4)) return refuse("chunk length", at);
  if (libdeflate_crc32(0, f.data + at + 4, static_cast<size_t>(length + 4)) != f.be32(at + 8 + length))
    return refuse("chunk CRC", at + 8 + length);
  return true;
}

void copy_chunk(const Bytes &f, uint64_t at, uint64_t length, std::vector<uint8_t> &out) {
  out.insert(out.end(), f.data + at, f.data + at + 12 + length);
}
void put_chunk(std::vector<uint8_t> &out, uint32_t type, const uint8_t *data, size_t length) {
  put_be32(out, static_cast<uint32_t>(length));
  const size_t start = out.size();
  put_be32(out, type);
  out.insert(out.end(), data, data + length);
  put_be32(out, libdeflate_crc32(0, out.data() + start, length + 4));
}

// The bytes of the rows of a picture with `bits` bits a pixel, each row led
// by its filter byte, for the whole picture or one interlace pass.
uint64_t filtered_bytes(uint64_t width, uint64_t height, uint64_t bits) {
  return width == 0 || height == 0 ? 0 : height * (1 + (width * bits + 7) / 8);
}

struct Pass {
  uint64_t width, height;
};

// The data of one chunk, where it lies in the file.
struct Span {
  const uint8_t *data;
  size_t size;
};

// Deflate's densest code is a 258-byte match in two bits (a one-bit length
// code and a one-bit distance code, neither with extra bits): one byte of a
// stream gives at most 4 * 258 = 1032 bytes, and the zlib header and Adler-32
// give none. More rows than that are not in the data, whatever it holds, and
// are refused before anything is inflated or any buffer is sized for them.
bool could_hold(uint64_t rows, uint64_t compressed) { return rows <= compressed * 1032 + 64; }

// Whether `rows` (all of them, exactly) lead every row of the passes with a
// filter type PNG defines.
bool filters_ok(const uint8_t *rows, const std::vector<Pass> &passes, uint64_t bits) {
  for (const Pass &p : passes) {
    if (p.width == 0 || p.height == 0) continue;
    const uint64_t stride = 1 + (p.width * bits + 7) / 8;
    for (uint64_t y = 0; y < p.height; ++y, rows += stride)
      if (*rows > 4) return false;
  }
  return true;
}

// Whether the zlib stream in `parts` (the data of the IDAT chunks in order)
// inflates to exactly the rows of the passes, each led by a filter type PNG
// defines, and ends there with its Adler-32 right: what libpng reads without
// stopping inside the picture.
//
// This is the check of a stream that is handed on as it is, for libpng to
// inflate: it is inflated with zlib, libpng's own inflater, whose verdict is
// the one that counts (libdeflate also takes length codes 286 and 287,
// distance codes 30 and 31 and a precode of one codeword, which zlib
// refuses). The rows pass through one small buffer, reused while the stream
// runs, and each row's filter byte is read as it goes by; a stream is given
// up as soon as it runs past the rows.
bool rows_ok(const std::vector<Span> &parts, const std::vector<Pass> &passes, uint64_t bits, uint64_t expected) {
  uint64_t compressed = 0;
  for (const Span &part : parts) compressed += part.size;
  if (!could_hold(expected, compressed)) return false;

  // Where the rows stand: the pass, its rows still to come and their length
  // with the filter byte, and the bytes left of the current row (0 when the
  // next byte is a filter byte).
  size_t pass = 0;
  uint64_t rows_left = 0, stride = 0, left = 0;
  auto next_pass = [&]() {
    for (; pass < passes.size(); ++pass) {
      const Pass &p = passes[pass];
      if (p.width == 0 || p.height == 0) continue;
      rows_left = p.height;
      stride = 1 + (p.width * bits + 7) / 8;
      ++pass;
      return true;
    }
    return false;
  };
  if (!next_pass()) return false;
  auto walk = [&](const uint8_t *p, size_t n) {
    while (n > 0) {
      if (left == 0) {
        if (rows_left == 0 && !next_pass()) return false;  // more bytes than rows
        if (*p > 4) return false;
        --rows_left;
        left = stride;
      }
      const size_t step = static_cast<size_t>(std::min<uint64_t>(left, n));
      p += step;
      n -= step;
      left -= step;
    }
    return true;
  };

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  struct End {
    z_stream &z;
    ~End() { inflateEnd(&z); }
  } end{z};
  constexpr size_t kBuffer = size_t{1} << 15;
  std::vector<uint8_t> buffer(kBuffer);
  for (const Span &part : parts) {
    z.next_in = const_cast<Bytef *>(part.data);
    z.avail_in = static_cast<uInt>(part.size);  // a chunk's length fits 31 bits
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(kBuffer);
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return false;
      if (!walk(buffer.data(), kBuffer - z.avail_out)) return false;
      // Data after the stream's end only makes libpng warn.
      if (status == Z_STREAM_END) return rows_left == 0 && left == 0 && !next_pass();
    } while (z.avail_in > 0 || z.avail_out == 0);
  }
  return false;  // the stream does not end
}

uint8_t paeth(uint32_t a, uint32_t b, uint32_t c) {
  const int p = int(a + b) - int(c), pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Whether every pixel of the filtered palette rows (`bits` 1 to 8 a pixel)
// indexes one of the palette's `entries`: the rows are unfiltered one by one
// (filters act on whole bytes here), each pass starting from a row of
// zeros.
bool indices_ok(const uint8_t *rows, const std::vector<Pass> &passes, uint64_t bits, uint64_t entries) {
  if (entries >= uint64_t{1} << bits) return true;
  std::vector<uint8_t> previous, row;
  for (const Pass &p : passes) {
    if (p.width == 0 || p.height == 0) continue;
    const size_t bytes = static_cast<size_t>((p.width * bits + 7) / 8);
    previous.assign(bytes, 0);
    row.assign(bytes, 0);
    for (uint64_t y = 0; y < p.height; ++y, rows += 1 + bytes) {
      const uint32_t filter = rows[0];
      const uint8_t *in = rows + 1;
      for (size_t i = 0; i < bytes; ++i) {
        const uint32_t a = i > 0 ? row[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
        const uint32_t add = filter == 1   ? a
                             : filter == 2 ? b
                             : filter == 3 ? (a + b) / 2
                             : filter == 4 ? paeth(a, b, c)
                                           : 0;
        row[i] = uint8_t(in[i] + add);
      }
      for (uint64_t x = 0; x < p.width; ++x) {
        const uint64_t bit = x * bits;  // the leftmost pixel in the top bits
        const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= entries) return false;
      }
      previous.swap(row);
    }
  }
  return true;
}

// The rows as one IDAT chunk of stored deflate blocks, when they take at most
// this many bytes: libpng then copies them instead of inflating them a second
// time, which is most of the decode's cost. Larger pictures keep the file's
// own chunks, so the copy never holds more than this beside the bitmap.
constexpr uint64_t kStoredRows = uint64_t{64} << 20;
constexpr uint64_t kStoredBlock = 65535;

struct FreeDecompressor {
  void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

// Inflates the zlib stream in `parts` (`compressed` bytes in all) and, when
// it gives exactly the `rows` bytes of the passes, each row led by a filter
// type PNG defines, and ends with its Adler-32 right, appends to `out` one
// IDAT chunk that holds them in stored blocks, with room for `then` bytes
// more. With `palette` entries (not 0), every pixel must index one of them.
//
// The cost of the check is mostly this inflating: whether a deflate stream
// is whole, refers back no further than it has written and ends with the
// checksum of what it wrote can only be known by decoding it, and every one
// of those faults makes libpng stop in the middle of png_read_image, after
// FreeImage has allocated the bitmap it then leaks.
//
// libdeflate inflates a whole stream into a buffer of the exact size, which
// IHDR gives: here that buffer is the chunk itself. The rows are inflated
// into its end, then each block's share is moved forward into place behind
// its 5-byte header; a block's data never lands beyond where it was inflated
// (block i starts 5 * (i + 1) bytes further on in the chunk than in the
// rows, and the rows start 5 * blocks bytes in), so one buffer serves and no
// row is copied twice. The stream's own Adler-32, which libdeflate has
// checked, is that of the rows, so it ends the stored stream as it is.
bool inflate_stored(const std::vector<Span> &parts, uint64_t compressed, const std::vector<Pass> &passes, uint64_t bits,
                    uint64_t rows, uint64_t palette, size_t then, std::vector<uint8_t> &out) {
  if (!could_hold(rows, compressed)) return false;
  // The stream must lie in one piece: a file with one IDAT chunk is read in
  // place, the chunks of others are joined.
  std::vector<uint8_t> joined;
  const uint8_t *stream = parts[0].data;
  if (parts.size() > 1) {
    joined.reserve(static_cast<size_t>(compressed));
    for (const Span &part : parts) joined.insert(joined.end(), part.data, part.data + part.size);
    stream = joined.data();
  }
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
  if (d == nullptr) return false;

  const uint64_t blocks = (rows + kStoredBlock - 1) / kStoredBlock;
  const uint64_t length = 2 + blocks * 5 + rows + 4;
  const size_t at = out.size();
  out.reserve(at + static_cast<size_t>(12 + length) + then);
  out.resize(at + static_cast<size_t>(12 + length));
  uint8_t *const chunk = out.data() + at;
  uint8_t *const first_block = chunk + 10, *const inflated = first_block + blocks * 5;
  size_t used = 0;
  // libdeflate's verdicts: LIBDEFLATE_SHORT_OUTPUT (fewer bytes than the
  // rows), LIBDEFLATE_INSUFFICIENT_SPACE (more) and LIBDEFLATE_BAD_DATA (not
  // a whole zlib stream, its checksum wrong) all refuse the file. Data after
  // the stream's end only makes libpng warn, and is left out.
  if (libdeflate_zlib_decompress_ex(d.get(), stream, static_cast<size_t>(compressed), inflated,
                                    static_cast<size_t>(rows), &used, nullptr) != LIBDEFLATE_SUCCESS)
    return false;
  if (!filters_ok(inflated, passes, bits)) return false;
  if (palette != 0 && !indices_ok(inflated, passes, bits, palette)) return false;

  put_be32(chunk, static_cast<uint32_t>(length));
  put_be32(chunk + 4, kIDAT);
  chunk[8] = 0x78;  // deflate, 32K window
  chunk[9] = 0x01;  // 0x7801 is a multiple of 31
  uint8_t *to = first_block;
  for (uint64_t placed = 0; placed < rows; placed += kStoredBlock) {
    const auto size = static_cast<uint16_t>(std::min(kStoredBlock, rows - placed));
    std::memmove(to + 5, inflated + placed, size);
    const uint8_t header[5] = {uint8_t(placed + size == rows ? 1 : 0),  // the last block is final
                               uint8_t(size), uint8_t(size >> 8), uint8_t(~size), uint8_t(~size >> 8)};
    std::memcpy(to, header, 5);
    to += 5 + size;
  }
  std::memcpy(to, stream + used - 4, 4);  // the Adler-32
  put_be32(to + 4, libdeflate_crc32(0, chunk + 4, static_cast<size_t>(length + 4)));
  return true;
}

// A PNG stream from its IHDR chunk at `at` to its IEND, appended to `out`
// with only the chunks that make its pixels.
bool png_stream(const Bytes &f, uint64_t at, Plan &plan, std::vector<uint8_t> &out) {
  uint32_t type = 0;
  uint64_t length = 0;
  if (!chunk(f, at, type, length)) return false;
  if (type != kIHDR) return refuse("IHDR first", at + 4);
  if (length != 13) return refuse("IHDR length", at);
  const uint64_t width = f.be32(at + 8), height = f.be32(at + 12);
  const uint32_t depth = f.u8(at + 16), colour = f.u8(at + 17), interlace = f.u8(at + 20);
  if (beyond_budget(width, height)) return refuse("IHDR size empty or beyond the pixel budget", at + 8);
  if (f.u8(at + 18) != 0 || f.u8(at + 19) != 0) return refuse("IHDR compression or filter method", at + 18);
  if (interlace > 1) return refuse("IHDR interlace method", at + 20);
  uint32_t channels = 0;
  switch (colour) {
    case 0:
      channels = 1;
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return refuse("IHDR bit depth", at + 16);
      break;
    case 3:
      channels = 1;
      if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return refuse("IHDR bit depth", at + 16);
      break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return refuse("IHDR colour type", at + 17);
  }
  if (channels > 1 && depth != 8 && depth != 16) return refuse("IHDR bit depth", at + 16);
  const uint64_t bits = uint64_t{depth} * channels;
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  // Grey with alpha comes out as RGBA.
  plan.decoded_bits = colour == 4 ? 4 * depth : colour == 3 || depth < 8 ? 8 : static_cast<uint32_t>(bits);
  // The rows of each interlace pass (Adam7), or of the whole picture.
  std::vector<Pass> passes;
  if (interlace == 0) {
    passes.push_back({width, height});
  } else {
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto &p : kPass) passes.push_back({(width + p[2] - 1 - p[0]) / p[2], (height + p[3] - 1 - p[1]) / p[3]});
  }
  uint64_t expected = 0;
  for (const Pass &p : passes) expected += filtered_bytes(p.width, p.height, bits);
  // No picture within budget has 2 GiB of rows.
  if (expected > 0x7ffffffe) return refuse("IHDR rows beyond 2 GiB", at + 8);
  copy_chunk(f, at, length, out);

  // Chunks up to IEND, the IDAT chunks one run, none critical after them;
  // the ones kept after the IDAT run wait in `tail`.
  std::vector<Span> compressed, idat_chunks;
  std::vector<uint8_t> tail;
  uint64_t palette = 0;  // PLTE's entries
  int idat_runs = 0;
  bool in_idat = false;
  for (at += 12 + length;; at += 12 + length) {
    if (!chunk(f, at, type, length)) return false;
    std::vector<uint8_t> &to = idat_runs > 0 ? tail : out;
    if (type == kIEND) {
      copy_chunk(f, at, length, to);
      break;
    }
    if (type == kIDAT) {
      if (!in_idat && ++idat_runs > 1) return refuse("IDAT chunks not consecutive", at);
      in_idat = true;
      compressed.push_back({f.data + at + 8, static_cast<size_t>(length)});
      idat_chunks.push_back({f.data + at, static_cast<size_t>(length + 12)});
      continue;
    }
    in_idat = false;
    const bool critical = (f.u8(at + 4) & 0x20) == 0;
    if (critical && (idat_runs > 0 || type == kIHDR)) return refuse("critical chunk out of place", at);
    if (type == kPLTE) palette = length / 3;
    if (type == kPLTE && colour == 3 && (length % 3 != 0 || palette == 0 || palette > 256))
      return refuse("PLTE length", at);
    if (type == kPLTE || type == kTRNS || type == kGAMA || type == kSRGB || type == kCHRM)
      copy_chunk(f, at, length, to);
    else if (critical) return refuse("unknown critical chunk", at);  // one libpng does not know stops it
  }
  if (idat_runs == 0 || compressed.empty()) return refuse("no image data", at);
  // A palette picture's pixels index its PLTE entries; one past them has no
  // colour (the decoder would show one of its own), nor does a picture
  // without PLTE.
  if (colour == 3 && palette == 0) return refuse("palette picture without PLTE", at);
  if (colour == 3 && expected > kStoredRows) return refuse("palette picture too large to check", at);
  const uint64_t idat_at = static_cast<uint64_t>(idat_chunks[0].data - f.data);
  uint64_t compressed_bytes = 0;
  for (const Span &c : compressed) compressed_bytes += c.size;
  if (expected <= kStoredRows) {
    if (!inflate_stored(compressed, compressed_bytes, passes, bits, expected, colour == 3 ? palette : 0, tail.size(),
                        out))
      return refuse("image data rows", idat_at);
  } else {
    if (!rows_ok(compressed, passes, bits, expected)) return refuse("image data rows", idat_at);
    for (const Span &c : idat_chunks) out.insert(out.end(), c.data, c.data + c.size);
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return true;
}

// Chunks from the signature to the chunk of type `last`, each whole and with
// its CRC right; `first_image` is set to the first IHDR or JHDR, 0 when none.
bool chunks_ok(const Bytes &f, uint32_t first, uint32_t last, uint64_t &first_image) {
  first_image = 0;
  uint32_t type = 0;
  uint64_t length = 0;
  for (uint64_t at = 8;; at += 12 + length) {
    if (!chunk(f, at, type, length)) return false;
    if (at == 8 && type != first) return refuse("header chunk first", at + 4);
    if ((type == kIHDR || type == kJHDR) && first_image == 0) first_image = at;
    if (type == last) return true;
  }
}

// A JNG stream from its JHDR at `at` to its IEND, appended to `out`: the
// JPEG streams (JDAT, and JDAA for a JPEG alpha channel) each rewritten as
// one chunk of its canonical form, the PNG alpha rows (IDAT) checked as the
// PNG decoder reads them.
bool jng_stream(const Bytes &f, uint64_t at, Plan &plan, std::vector<uint8_t> &out) {
  uint32_t type = 0;
  uint64_t length = 0;
  if (!chunk(f, at, type, length)) return false;
  if (type != kJHDR) return refuse("JHDR first", at + 4);
  if (length != 16) return refuse("JHDR length", at);
  const uint64_t width = f.be32(at + 8), height = f.be32(at + 12), alpha_depth = f.u8(at + 20);
  const uint64_t alpha_depth_at = at + 20;
  if (beyond_budget(width, height)) return refuse("JHDR size empty or beyond the pixel budget", at + 8);
  copy_chunk(f, at, length, out);
  std::vector<uint8_t> jpeg, alpha_jpeg;
  std::vector<Span> idat;
  std::vector<uint8_t> idat_chunks;
  for (at += 12 + length;; at += 12 + length) {
    if (!chunk(f, at, type, length)) return false;
    if (type == kIEND) break;
    const uint8_t *data = f.data + at + 8;
    if (type == kJDAT) jpeg.insert(jpeg.end(), data, data + length);
    else if (type == kJDAA) alpha_jpeg.insert(alpha_jpeg.end(), data, data + length);
    else if (type == kIDAT) idat.push_back({data, static_cast<size_t>(length)}), copy_chunk(f, at, length, idat_chunks);
    else if ((f.u8(at + 4) & 0x20) == 0) return refuse("unknown critical chunk", at);
  }
  // The embedded JPEG streams' own rules are named at offsets within them.
  Plan inner;
  const Bytes stream{jpeg.data(), jpeg.size()};
  if (jpeg.empty()) return refuse("no JDAT", at);
  if (!read_jpeg(stream, inner)) return false;
  if (inner.width != width || inner.height != height) return refuse("JDAT size other than JHDR's", at);
  put_chunk(out, kJDAT, inner.bytes.data(), inner.bytes.size());
  plan.passes = inner.passes;
  plan.decoder_bytes = inner.decoder_bytes;
  if (!alpha_jpeg.empty()) {
    Plan alpha;
    const Bytes alpha_stream{alpha_jpeg.data(), alpha_jpeg.size()};
    if (!read_jpeg(alpha_stream, alpha)) return false;
    if (alpha.width != width || alpha.height != height) return refuse("JDAA size other than JHDR's", at);
    put_chunk(out, kJDAA, alpha.bytes.data(), alpha.bytes.size());
    plan.passes += alpha.passes;
    plan.decoder_bytes += alpha.decoder_bytes;
  }
  if (!idat.empty()) {
    // JNG's alpha in IDAT chunks goes to the PNG decoder as a grey picture
    // of the JHDR's size and alpha depth.
    if (alpha_depth != 1 && alpha_depth != 2 && alpha_depth != 4 && alpha_depth != 8 && alpha_depth != 16)
      return refuse("JHDR alpha depth", alpha_depth_at);
    if (!rows_ok(idat, {{width, height}}, alpha_depth, filtered_bytes(width, height, alpha_depth)))
      return refuse("IDAT alpha rows", at);
    out.insert(out.end(), idat_chunks.begin(), idat_chunks.end());
  }
  put_chunk(out, kIEND, nullptr, 0);
  plan.width = static_cast<uint32_t>(width);
  plan.height = static_cast<uint32_t>(height);
  plan.decoded_bits = 32;
  return true;
}

bool starts_with(const Bytes &f, const uint8_t (&signature)[8]) {
  return f.size >= 8 && std::memcmp(f.data, signature, 8) == 0;
}

}  // namespace

bool read_png(const Bytes &f, Plan &plan) {
  if (!starts_with(f, kPngSignature)) return refuse("signature", 0);
  plan.bytes.assign(kPngSignature, kPngSignature + 8);
  plan.rewritten = true;
  return png_stream(f, 8, plan, plan.bytes);
}

bool read_jng(const Bytes &f, Plan &plan) {
  if (!starts_with(f, kJngSignature)) return refuse("signature", 0);
  plan.bytes.assign(kJngSignature, kJngSignature + 8);
  plan.rewritten = true;
  return jng_stream(f, 8, plan, plan.bytes);
}

// The MNG decoder shows the first embedded picture (IHDR or JHDR to its
// IEND): that picture alone is handed on, as the PNG or JNG file it is.
bool read_mng(const Bytes &f, Plan &plan) {
  static const uint8_t kMng[8] = {0x8a, 'M', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  uint64_t image = 0;
  if (!starts_with(f, kMng)) return refuse("signature", 0);
  if (!chunks_ok(f, kMHDR, kMEND, image)) return false;
  if (image == 0) return refuse("no embedded picture", 8);
  plan.rewritten = true;
  if (f.be32(image + 4) == kJHDR) {
    plan.decode_as = ImageFormat::jng;
    plan.bytes.assign(kJngSignature, kJngSignature + 8);
    return jng_stream(f, image, plan, plan.bytes);
  }
  plan.decode_as = ImageFormat::png;
  plan.bytes.assign(kPngSignature, kPngSignature + 8);
  return png_stream(f, image, plan, plan.bytes);
}

}  // namespace ofx::texture
