// Structural checks of the formats whose FreeImage decoders trust what a
// damaged file says: header numbers that overflow, sizes the data cannot
// back, row counts past the picture, lengths past the end. Each check follows
// the format's published layout and refuses what the decoder would misread;
// image_check.cpp decides which format gets which check.
#include "texture/image_check_formats.h"

#include "texture/image_bytes.h"

#include <FreeImage.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ofx::texture {
namespace {

bool is_space(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

// A decimal number of at most 9 digits at `at` (advanced past it): the
// decoders read them into an int without an overflow check.
bool small_number(const Bytes &f, size_t &at, uint32_t &value) {
  value = 0;
  size_t digits = 0;
  for (; at < f.size && is_digit(f.data[at]); ++at, ++digits) {
    if (digits == 9) return false;
    value = value * 10 + (f.data[at] - '0');
  }
  return digits > 0;
}

// The largest width or height a header may give: GL takes no more, and the
// decoders multiply these with channel counts in int arithmetic.
constexpr uint32_t kLargestSide = 65535;

}  // namespace

// Dr. Halo CUT: width, height, a reserved word, then per line a byte count
// and run-length packets ended by a 0. The decoder steps to the next row at
// each 0 without counting rows, so more line ends than the height write
// below the picture: the packets are walked as it walks them.
bool cut_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 6) return false;
  const uint64_t width = f.le16(0), height = f.le16(2), pixels = width * height;
  if (width == 0 || height == 0) return true;  // the decoder gives no picture
  // The decoder reads the first line's byte count as part of its header.
  uint64_t at = 8, row = 0, x = 0, seen = 0;
  while (seen < pixels) {
    if (!f.holds(at, 1)) return false;
    uint32_t count = f.u8(at++);
    if (count == 0) {
      if (++row >= height) return false;
      x = 0;
      at += 2;
      continue;
    }
    const bool run = (count & 0x80) != 0;
    count &= 0x7f;
    if (x + count > width) return false;
    const uint64_t bytes = run ? 1 : count;
    if (!f.holds(at, bytes)) return false;
    at += bytes;
    x += count;
    seen += count;
  }
  return true;
}

// Netpbm P1-P6: the magic, then the decimal width, height and (but for
// bitmaps) maximum value, then the samples: text, or binary rows for P4-P6.
// The numbers are read as the decoder reads them: it skips any byte that is
// not a digit, and # comments up to a newline, takes digits into an int
// without an overflow check, and eats the byte after the last number. Its
// binary reader runs past a short file.
bool pnm_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 3 || f.u8(0) != 'P' || f.u8(1) < '1' || f.u8(1) > '6') return false;
  const uint32_t kind = f.u8(1) - '0';
  const int fields = kind == 1 || kind == 4 ? 2 : 3;
  uint32_t value[3] = {0, 0, 1};
  size_t at = 2;
  for (int i = 0; i < fields; ++i) {
    for (;;) {
      if (at >= size) return false;
      if (f.data[at] == '#') {
        while (at < size && f.data[at] != '\n') ++at;
        continue;  // the newline is skipped as a non-digit
      }
      if (is_digit(f.data[at])) break;
      ++at;
    }
    if (!small_number(f, at, value[i]) || at >= size) return false;
    ++at;  // the byte that ended the number
  }
  const uint64_t width = value[0], height = value[1], maxval = value[2];
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide || maxval == 0 || maxval > 65535)
    return false;
  if (kind <= 3) return true;  // text samples: a short file ends the decoder's reading
  const uint64_t sample = maxval > 255 ? 2 : 1;
  const uint64_t row = kind == 4 ? (width + 7) / 8 : width * sample * (kind == 6 ? 3 : 1);
  return f.holds(at, row * height);
}

// PFM: "PF" (colour) or "Pf" (grey), width, height and a scale whose sign
// gives the byte order, then the rows of 32-bit floats.
bool pfm_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 3 || f.u8(0) != 'P' || (f.u8(1) != 'F' && f.u8(1) != 'f')) return false;
  size_t at = 2;
  uint32_t value[2] = {0, 0};
  for (uint32_t &v : value) {
    while (at < size && is_space(f.data[at])) ++at;
    if (!small_number(f, at, v)) return false;
  }
  if (value[0] == 0 || value[1] == 0 || value[0] > kLargestSide || value[1] > kLargestSide) return false;
  // The scale: an optional sign, digits and a point, then one whitespace byte.
  while (at < size && is_space(f.data[at])) ++at;
  if (at < size && f.data[at] == '-') ++at;
  size_t digits = 0;
  while (at < size && (is_digit(f.data[at]) || f.data[at] == '.')) ++at, ++digits;
  if (digits == 0 || digits > 32 || !f.holds(at, 1) || !is_space(f.u8(at))) return false;
  ++at;
  const uint64_t channels = f.u8(1) == 'F' ? 3 : 1;
  return f.holds(at, uint64_t{value[0]} * value[1] * channels * 4);
}

// Radiance RGBE: "#?" and a program name, header lines up to an empty line,
// then the resolution line. Only the standard orientation "-Y h +X w" is
// taken: the decoder swaps the two numbers of the other one it knows, and
// reads both with sscanf("%d"), which long numbers overflow. A width the
// allocator and the row reader disagree on writes past the rows.
bool hdr_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 2 || f.u8(0) != '#' || f.u8(1) != '?') return false;
  // The decoder reads lines of at most 255 bytes and a newline into a
  // 256-byte buffer (a longer one is left without its terminator, which it
  // then copies); a line starting with a newline or a NUL ends the header.
  size_t at = 0;
  bool blank = false;
  while (at < size && !blank) {
    const size_t start = at;
    while (at < size && f.data[at] != '\n') ++at;
    if (at >= size || at - start >= 255) return false;
    blank = at == start || f.data[start] == 0;
    ++at;  // past the newline
  }
  if (!blank) return false;
  static const char kY[] = "-Y ", kX[] = " +X ";
  if (!f.holds(at, 3) || std::memcmp(data + at, kY, 3) != 0) return false;
  at += 3;
  uint32_t height = 0, width = 0;
  if (!small_number(f, at, height) || !f.holds(at, 4) || std::memcmp(data + at, kX, 4) != 0) return false;
  at += 4;
  if (!small_number(f, at, width)) return false;
  return width > 0 && height > 0 && width <= 32767 && height <= 32767 && at < size && f.data[at] == '\n';
}

// Sun raster: a 32-byte big-endian header (magic, width, height, depth,
// length, type, colour map type and length), the map, then rows padded to
// 16 bits, raw or run-length. The decoder hands the 32-bit sizes to an
// allocator that takes their absolute value as ints while its row loops use
// them unsigned, so sizes past 31 bits write outside the picture.
bool ras_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 32 || f.be32(0) != 0x59a66a95) return false;
  const uint64_t width = f.be32(4), height = f.be32(8), depth = f.be32(12);
  const uint32_t type = f.be32(20), map_type = f.be32(24), map_length = f.be32(28);
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return false;
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return false;
  if (type > 3) return false;  // old, standard, run-length, RGB
  // A colour map only for palette pictures (the decoder writes it into the
  // palette a 24- or 32-bit picture does not have), and shorter than a full
  // one of that depth (the decoder refuses those).
  if (map_type > 1 || (map_type == 0 && map_length != 0)) return false;
  if (map_type == 1 && (depth > 8 || map_length % 3 != 0 || map_length >= 3u << depth)) return false;
  if (!f.holds(32, map_length)) return false;
  if (type == 2) return true;  // a short run-length stream leaves rows unfilled
  const uint64_t row = (width * depth + 15) / 16 * 2;
  return f.holds(32 + uint64_t{map_length}, row * height);
}

// SGI image: a 512-byte big-endian header (magic 474, storage, bytes per
// channel, dimension, x, y and z sizes), then the channels' rows: verbatim,
// or run-length with tables of row offsets and lengths first. The decoder
// allocates the tables from the header before it reads them, and reads 1 to
// 4 channels of 8 bits.
bool sgi_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 512 || f.be16(0) != 474) return false;
  const uint32_t storage = f.u8(2), bpc = f.u8(3), dimension = f.be16(4);
  uint64_t width = f.be16(6), height = f.be16(8), channels = f.be16(10);
  if (storage > 1 || bpc != 1 || dimension < 1 || dimension > 3) return false;
  if (dimension < 3) channels = 1;
  if (dimension < 2) height = 1;
  if (width == 0 || height == 0 || channels == 0 || channels > 4) return false;
  const uint64_t rows = height * channels;
  if (storage == 0) return f.holds(512, rows * width);
  if (!f.holds(512, rows * 8)) return false;
  for (uint64_t r = 0; r < rows; ++r) {
    const uint64_t offset = f.be32(512 + r * 4), length = f.be32(512 + rows * 4 + r * 4);
    if (!f.holds(offset, length)) return false;
  }
  return true;
}

// IFF ILBM and PBM: "FORM", its length, the form type, then chunks (an id, a
// length, the data padded to an even length) that fill the form exactly: the
// decoder counts the form's length down chunk by chunk and loops for ever
// when it does not end at 0. BMHD gives the size, planes and compression;
// BODY holds the rows (each plane line of whole 16-bit words), raw or
// ByteRun1-packed line by line. The decoder allocates the picture at each
// BMHD and uses it at CMAP and BODY, so there must be one BMHD, before them.
bool iff_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 12 || f.be32(0) != 0x464f524d) return false;  // FORM
  const uint32_t form = f.be32(8);
  const bool pbm = form == 0x50424d20;  // "PBM ": chunky 8-bit pixels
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

// X bitmap: "#define <name>_width" and "_height" lines, then a line opening
// the C array ("static char", "static unsigned char" or, for X10,
// "static short"), then hex values. The decoder's byte reader never reports
// the end of the file, so a file with fewer values than the picture needs
// keeps it reading for ever: the values are scanned as it scans them.
bool xbm_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  int64_t width = -1, height = -1;
  int version = 0;
  size_t at = 0;
  while (at < size && version == 0) {
    const size_t start = at;
    while (at < size && f.data[at] != '\n') ++at;
    const size_t end = at;
    ++at;
    if (end - start >= 511) return false;  // longer than the decoder's line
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
        if (digits == 5) return false;
        value = value * 10 + (line[pos] - '0');
      }
      if (digits == 0) return false;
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
  if (version == 0 || width <= 0 || height <= 0) return false;
  const int64_t padding = version == 10 && width % 16 >= 1 && width % 16 <= 8 ? 1 : 0;
  const int64_t needed = ((width + 7) / 8 + padding) * height;
  auto hex = [](uint32_t c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  int64_t got = 0;
  if (version == 10) {
    // Each value: an 'x' and four hex digits, two bytes.
    while (got < needed) {
      while (at < size && f.data[at] != 'x') ++at;
      if (!f.holds(at, 5)) return false;
      for (int i = 1; i <= 4; ++i)
        if (!hex(f.u8(at + i))) return true;  // a syntax error ends the decoder
      at += 5;
      got += 2;
    }
    return true;
  }
  auto digit = [](uint32_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
  while (got < needed) {
    while (at < size && !hex(f.data[at])) ++at;
    if (at >= size) return false;
    // Digits, and an 'x' after a leading 0, up to the first other byte; a
    // value past a byte or a misplaced 'x' ends the decoder with an error.
    uint32_t value = digit(f.data[at]);
    for (++at;; ++at) {
      if (at >= size) return false;
      const uint32_t c = f.data[at];
      if (hex(c)) {
        value = value << 4 | digit(c);
        if (value >= 256) return true;
      } else if (c == 'x' || c == 'X') {
        if (value != 0) return true;
      } else {
        break;
      }
    }
    ++got;
  }
  return true;
}

// XPM: a C array of strings: "width height colours chars-per-pixel", one
// string per colour (its characters, then keys such as "c #rrggbb"), then one
// string per row. The decoder copies chars-per-pixel bytes from a colour
// string before it checks its length (and then leaks it), reads each row
// for the full width however short its string is, and copies an unknown
// colour's string into a fixed message buffer.
bool xpm_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  size_t at = 0;
  auto next_string = [&](size_t &length) {
    while (at < size && f.data[at] != '"') ++at;
    if (at >= size) return false;
    const size_t start = ++at;
    while (at < size && f.data[at] != '"') ++at;
    if (at >= size) return false;
    length = at - start;
    // The decoder copies strings as C strings: a NUL cuts one short.
    if (std::memchr(data + start, 0, length) != nullptr) return false;
    ++at;
    return true;
  };
  // The decoder looks for the array's opening brace, then reads strings.
  while (at < size && f.data[at] != '{') ++at;
  size_t length = 0;
  if (!next_string(length)) return false;
  const size_t info = at - length - 1;
  size_t p = info;
  uint32_t v[4] = {0, 0, 0, 0};
  for (uint32_t &x : v) {
    while (p < info + length && (f.data[p] == ' ' || f.data[p] == '\t')) ++p;
    if (!small_number(f, p, x)) return false;
  }
  const uint64_t width = v[0], height = v[1], colours = v[2], cpp = v[3];
  if (width == 0 || height == 0 || colours == 0 || cpp == 0 || cpp > 8 || width > kLargestSide ||
      height > kLargestSide || colours > 65536)
    return false;
  for (uint64_t i = 0; i < colours; ++i) {
    if (!next_string(length) || length < cpp) return false;
    // The colour value after the " c " key: the decoder cuts a colour name
    // at a space followed by a word of one or two letters, looking three
    // bytes past the space, which must therefore lie within the string.
    std::string keys(reinterpret_cast<const char *>(data + at - 1 - length + cpp), length - cpp);
    for (char &c : keys) c = c == '\t' ? ' ' : c;
    const size_t key = keys.find(" c ");
    if (key == std::string::npos) return false;
    size_t value = key + 3;
    while (value < keys.size() && keys[value] == ' ') ++value;
    if (value < keys.size() && keys[value] == '#') continue;
    // A colour name it does not know is quoted, whole string and all, into
    // a 256-byte message buffer.
    if (length > 200) return false;
    for (size_t space = keys.find(' ', value); space != std::string::npos; space = keys.find(' ', space + 1))
      if (space + 3 > keys.size()) return false;
  }
  for (uint64_t y = 0; y < height; ++y)
    if (!next_string(length) || length < width * cpp) return false;
  return true;
}

// JPEG: markers from SOI to the first SOS, each segment within the file,
// found as libjpeg finds them.
// FreeImage reads Exif metadata from APP1 segments ("Exif\0\0" and a TIFF
// header) and reads the pointer after the first directory's entries, and
// each directory's entry count, without checking they lie in the segment:
// every directory it follows (the first, Exif, GPS and interoperability
// ones) must fit with its count and next pointer, and a maker note must lie
// in the segment and be long enough for the vendor signatures it compares.
bool exif_ok(const uint8_t *tiff, uint64_t length) {
  const Bytes f{tiff, static_cast<size_t>(length)};
  if (length < 8) return false;
  const bool big = f.u8(0) == 'M';
  if (!((f.u8(0) == 'I' && f.u8(1) == 'I') || (big && f.u8(1) == 'M'))) return false;
  auto u16 = [&](uint64_t at) { return big ? f.be16(at) : f.le16(at); };
  auto u32 = [&](uint64_t at) { return big ? f.be32(at) : f.le32(at); };
  if (u16(2) != 42) return false;
  uint64_t pending[8] = {u32(4)};
  int count = 1, visited = 0;
  while (count > 0) {
    const uint64_t ifd = pending[--count];
    if (++visited > 8 || !f.holds(ifd, 2)) return false;
    const uint64_t entries = u16(ifd);
    if (!f.holds(ifd + 2, entries * 12 + 4)) return false;
    for (uint64_t e = 0; e < entries; ++e) {
      const uint64_t entry = ifd + 2 + e * 12;
      const uint32_t tag = u16(entry);
      if (tag == 0x8769 || tag == 0x8825 || tag == 0xa005) {  // Exif, GPS, interoperability
        const uint64_t sub = u32(entry + 8);
        if (sub >= length) continue;  // not followed
        if (count == 8) return false;
        pending[count++] = sub;
      } else if (tag == 0x927c) {  // maker note
        const uint64_t bytes = u32(entry + 4), at = bytes > 4 ? u32(entry + 8) : entry + 8;
        if (bytes < 26 || !f.holds(at, bytes)) return false;
      }
    }
  }
  return true;
}

// IPTC-NAA records as FreeImage reads them from PSD resource 1028 and JPEG
// APP13 segments: from the first 1C 02 pair on, datasets of a 1C byte, the
// record and dataset numbers and a two-byte count, until one does not fit.
// The record version (2:00) is read as two bytes whatever its count says.
bool iptc_ok(const uint8_t *iptc, uint64_t length) {
  if (length == 0 || (length > 8 && std::memcmp(iptc, "Adobe_CM", 8) == 0)) return true;  // not read
  uint64_t at = 0;
  while (at < length - 1 && !(iptc[at] == 0x1c && iptc[at + 1] == 0x02)) ++at;
  while (at < length && iptc[at] == 0x1c && at + 5 < length) {
    const uint32_t record = iptc[at + 1], dataset = iptc[at + 2];
    const uint64_t count = uint64_t{iptc[at + 3]} << 8 | iptc[at + 4];
    at += 5;
    if (at + count > length) break;
    if (record == 2 && dataset == 0 && count == 1) return false;
    at += count;
  }
  return true;
}

bool jpeg_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 4 || f.u8(0) != 0xff || f.u8(1) != 0xd8) return false;
  for (uint64_t at = 2;;) {
    // The next marker as libjpeg finds it: it skips any bytes up to an 0xff,
    // fill bytes, and 0xff 0x00 pairs.
    uint32_t marker = 0;
    while (marker == 0) {
      while (at < size && f.data[at] != 0xff) ++at;
      while (at < size && f.data[at] == 0xff) ++at;
      if (at >= size) return false;
      marker = f.data[at++];
    }
    if (marker == 0xd9 || marker == 0xda) return true;  // EOI; SOS: the scan's data follows
    if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) continue;
    // Only markers libjpeg takes before a scan (baseline, extended and
    // progressive frames, tables, restart interval, DNL, application data,
    // comments): it stops with an error at any other, and FreeImage's
    // metadata reader then reads Exif data that has been freed.
    const bool known = marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9 || marker == 0xca ||
                       marker == 0xc4 || marker == 0xcc || marker == 0xdb || marker == 0xdc || marker == 0xdd ||
                       (marker >= 0xe0 && marker <= 0xef) || marker == 0xfe;
    if (!known) return false;
    if (!f.holds(at, 2)) return false;
    const uint64_t length = f.be16(at);
    if (length < 2 || !f.holds(at, length)) return false;
    if (marker == 0xe1 && length >= 8 && std::memcmp(data + at + 2, "Exif\0\0", 6) == 0 &&
        !exif_ok(data + at + 8, length - 8))
      return false;
    if (marker == 0xed && !iptc_ok(data + at + 2, length - 2)) return false;
    at += length;
  }
}

// GIF: the signature, a logical screen descriptor and its colour table,
// then blocks: extensions (a label and data sub-blocks), images (a
// descriptor, a local colour table, the LZW minimum code size and data
// sub-blocks) and the trailer. The decoder shifts 1 by the minimum code size
// unchecked and sizes its tables from the result: it must be one GIF allows
// (at most 11 for 12-bit codes). It allocates a frame at its descriptor's
// size, which the loader's size check (made on the logical screen) does not
// see: each image must lie within the screen.
bool gif_ok(const uint8_t *data, size_t size) {
  const Bytes f{data, size};
  if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return false;
  const uint64_t screen_width = f.le16(6), screen_height = f.le16(8);
  const uint32_t screen_flags = f.u8(10);
  uint64_t at = 13 + (screen_flags & 0x80 ? 3u << ((screen_flags & 7) + 1) : 0);
  auto sub_blocks = [&]() {
    for (;;) {
      if (!f.holds(at, 1)) return false;
      const uint32_t n = f.u8(at++);
      if (n == 0) return true;
      if (!f.holds(at, n)) return false;
      at += n;
    }
  };
  bool image = false;
  for (;;) {
    if (!f.holds(at, 1)) return false;
    const uint32_t block = f.u8(at++);
    if (block == 0x3b) return image;
    if (block == 0x21) {
      if (!f.holds(at, 1)) return false;
      ++at;  // the label
      if (!sub_blocks()) return false;
    } else if (block == 0x2c) {
      if (!f.holds(at, 9)) return false;
      const uint32_t flags = f.u8(at + 8);
      const uint64_t left = f.le16(at), top = f.le16(at + 2), width = f.le16(at + 4), height = f.le16(at + 6);
      if (width == 0 || height == 0 || left + width > screen_width || top + height > screen_height) return false;
      at += 9 + (flags & 0x80 ? 3u << ((flags & 7) + 1) : 0);
      if (!f.holds(at, 1)) return false;
      const uint32_t code_size = f.u8(at++);
      if (code_size < 1 || code_size > 11 || !sub_blocks()) return false;
      image = true;
    } else {
      return false;
    }
  }
}

// PNG, MNG and JNG: the signature, then chunks (a length, a type, the data
// and a CRC of type and data) up to IEND or MEND. FreeImage leaks its bitmap
// and row table when libpng stops after the picture is allocated, which any
// damage to the image data does: so every chunk must be whole with its CRC
// right, the IDAT chunks must follow each other and inflate to exactly the
// rows IHDR describes, each row with a known filter, and no critical chunk
// may follow them but IEND.
namespace {

uint32_t crc32(const uint8_t *p, size_t n) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
      table[i] = c;
    }
    made = true;
  }
  uint32_t c = 0xffffffffu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
  return ~c;
}

constexpr uint32_t kIHDR = 0x49484452, kIDAT = 0x49444154, kIEND = 0x49454e44;

// The chunk at `at`, whole and with its CRC right: its type and data length.
bool chunk(const Bytes &f, uint64_t at, uint32_t &type, uint64_t &length) {
  if (!f.holds(at, 12)) return false;
  length = f.be32(at);
  type = f.be32(at + 4);
  if (length > 0x7fffffff || !f.holds(at + 8, length + 4)) return false;
  return crc32(f.data + at + 4, static_cast<size_t>(length + 4)) == f.be32(at + 8 + length);
}

// The bytes of the rows of a picture with `bits` bits a pixel, each row led
// by its filter byte, for the whole picture or one interlace pass.
uint64_t filtered_bytes(uint64_t width, uint64_t height, uint64_t bits) {
  return width == 0 || height == 0 ? 0 : height * (1 + (width * bits + 7) / 8);
}

struct Pass {
  uint64_t width, height;
};

// Whether the zlib stream inflates to exactly `expected` bytes, the rows of
// the passes, each with a filter type PNG defines. A target one byte larger
// catches a stream that inflates to more.
bool rows_ok(std::vector<uint8_t> &compressed, const std::vector<Pass> &passes, uint64_t bits, uint64_t expected) {
  // Deflate packs at most 1032 bytes into one: more rows than that than the
  // data can hold are refused before anything is allocated for them, so the
  // check costs no more memory than the data can fill.
  if (expected > uint64_t{compressed.size()} * 1032 + 64) return false;
  std::vector<uint8_t> rows(static_cast<size_t>(expected) + 1);
  const DWORD got = FreeImage_ZLibUncompress(rows.data(), static_cast<DWORD>(rows.size()), compressed.data(),
                                             static_cast<DWORD>(compressed.size()));
  if (got != expected) return false;
  uint64_t row = 0;
  for (const Pass &p : passes) {
    if (p.width == 0 || p.height == 0) continue;
    const uint64_t stride = 1 + (p.width * bits + 7) / 8;
    for (uint64_t y = 0; y < p.height; ++y, row += stride)
      if (rows[static_cast<size_t>(row)] > 4) return false;
  }
  return true;
}

// A PNG stream from its IHDR chunk at `at` to its IEND.
bool png_stream_ok(const Bytes &f, uint64_t at) {
  uint32_t type = 0;
  uint64_t length = 0;
  if (!chunk(f, at, type, length) || type != kIHDR || length != 13) return false;
  const uint64_t width = f.be32(at + 8), height = f.be32(at + 12);
  const uint32_t depth = f.u8(at + 16), colour = f.u8(at + 17), interlace = f.u8(at + 20);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
  if (f.u8(at + 18) != 0 || f.u8(at + 19) != 0 || interlace > 1) return false;
  uint32_t channels = 0;
  switch (colour) {
    case 0: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return false; break;
    case 3: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return false;
  }
  if (channels > 1 && depth != 8 && depth != 16) return false;
  const uint64_t bits = uint64_t{depth} * channels;
  // The rows of each interlace pass (Adam7), or of the whole picture.
  std::vector<Pass> passes;
  if (interlace == 0) {
    passes.push_back({width, height});
  } else {
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto &p : kPass)
      passes.push_back({(width + p[2] - 1 - p[0]) / p[2], (height + p[3] - 1 - p[1]) / p[3]});
  }
  uint64_t expected = 0;
  for (const Pass &p : passes) expected += filtered_bytes(p.width, p.height, bits);
  // FreeImage's inflate takes 32-bit sizes; no picture GL holds needs more.
  if (expected > 0x7ffffffe) return false;

  // Chunks up to IEND, the IDAT chunks one run, none critical after them.
  std::vector<uint8_t> compressed;
  int idat_runs = 0;
  bool in_idat = false;
  for (at += 12 + length;; at += 12 + length) {
    if (!chunk(f, at, type, length)) return false;
    if (type == kIEND) break;
    if (type == kIDAT) {
      if (!in_idat && ++idat_runs > 1) return false;
      in_idat = true;
      compressed.insert(compressed.end(), f.data + at + 8, f.data + at + 8 + length);
      continue;
    }
    in_idat = false;
    const bool critical = (f.u8(at + 4) & 0x20) == 0;
    if (critical && (idat_runs > 0 || type == kIHDR)) return false;
  }
  if (idat_runs == 0 || compressed.empty()) return false;

  return rows_ok(compressed, passes, bits, expected);
}

// Chunks from the signature to the chunk of type `last`, each whole and with
// its CRC right; `png` is set to the first IHDR's offset, 0 when none.
bool chunks_ok(const Bytes &f, uint32_t first, uint32_t last, uint64_t &png) {
  png = 0;
  uint32_t type = 0;
  uint64_t length = 0;
  for (uint64_t at = 8;; at += 12 + length) {
    if (!chunk(f, at, type, length)) return false;
    if (at == 8 && type != first) return false;
    if (type == kIHDR && png == 0) png = at;
    if (type == last) return true;
  }
}

}  // namespace

bool png_ok(const uint8_t *data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  const Bytes f{data, size};
  return size >= 8 && std::memcmp(data, kSignature, 8) == 0 && png_stream_ok(f, 8);
}

// The MNG decoder hands the first embedded PNG (IHDR to IEND) to the PNG
// decoder, which must survive it as it must a PNG file. JNG: JHDR, JPEG data
// and its alpha up to IEND.
bool mng_ok(const uint8_t *data, size_t size) {
  static const uint8_t kMng[8] = {0x8a, 'M', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  static const uint8_t kJng[8] = {0x8b, 'J', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  const Bytes f{data, size};
  uint64_t png = 0;
  if (size >= 8 && std::memcmp(data, kMng, 8) == 0)
    return chunks_ok(f, 0x4d484452, 0x4d454e44, png) && (png == 0 || png_stream_ok(f, png));  // MHDR, MEND
  if (size < 8 || std::memcmp(data, kJng, 8) != 0 || !chunks_ok(f, 0x4a484452, kIEND, png)) return false;  // JHDR
  // JNG's alpha in IDAT chunks goes to the PNG decoder as a grey picture of
  // the JHDR's size and alpha depth.
  uint32_t type = 0;
  uint64_t length = 0;
  chunk(f, 8, type, length);
  if (length < 16) return false;
  const uint64_t width = f.be32(16), height = f.be32(20), alpha_depth = f.u8(28);
  std::vector<uint8_t> compressed;
  for (uint64_t at = 8 + 12 + length;; at += 12 + length) {
    chunk(f, at, type, length);
    if (type == kIEND) break;
    if (type == kIDAT) compressed.insert(compressed.end(), f.data + at + 8, f.data + at + 8 + length);
  }
  if (compressed.empty()) return true;
  if (alpha_depth != 1 && alpha_depth != 2 && alpha_depth != 4 && alpha_depth != 8 && alpha_depth != 16) return false;
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
  const uint64_t expected = filtered_bytes(width, height, alpha_depth);
  return expected <= 0x7ffffffe && rows_ok(compressed, {{width, height}}, alpha_depth, expected);
}

}  // namespace ofx::texture
